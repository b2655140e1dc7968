#include "App/InterimMainWindow.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "App/AppConstants.h"
#include "App/NotificationNames.h"
#include "Extension/Localize.h"
#include "Kit/ApplicationLook.h"
#include "Kit/QtMainQueue.h"
#include "Tools/ByteFormat.h"

namespace {

constexpr int kMargin = 24;
constexpr int kHeadingPixels = 20;

QString sizeText(int64_t bytes) {
  const FormattedBytes f = formatBytes(bytes);
  return f.value + QLatin1Char(' ') + rawValue(f.unit);
}

QString text(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

}  // namespace

InterimMainWindow::InterimMainWindow(ListSource source, vc::NotificationCenter& center, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), heading_(new QLabel(this)), tree_(new QTreeWidget(this)) {
  setWindowTitle(QStringLiteral("Tarnwick Volcraft"));
  resize(int(AppConstants::mainViewControllerWidth), int(AppConstants::mainViewControllerHeight));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  heading_->setFont(vc::kit::ApplicationLook::font(kHeadingPixels, QFont::DemiBold));
  layout->addWidget(heading_);
  tree_->setColumnCount(4);
  tree_->setRootIsDecorated(false);
  tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  layout->addWidget(tree_);

  for (const char* name : {NotificationName::fetchedAllDisk, NotificationName::diskChanged}) {
    observers_.push_back(center.addObserver(name, [this](const vc::Notification&) {
      vc::kit::postToMain(this, [this] { reload(); });
    }));
  }
  observers_.push_back(center.addObserver(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  }));
  changeTextDisplay();
}

void InterimMainWindow::reload() {
  disks_ = source_ ? source_() : std::vector<UIDiskEntry>{};
  ++listsReceived_;
  changeTextDisplay();
}

void InterimMainWindow::changeTextDisplay() {
  heading_->setText(localize("Disks"));
  tree_->setHeaderLabels({localize("Name"), localize("Identifier"), localize("Size"), localize("Type")});
  tree_->clear();
  for (const UIDiskEntry& disk : disks_) {
    const QString where = disk.isExternal ? localize("External") : localize("Internal");
    auto* row = new QTreeWidgetItem(tree_, {text(disk.diskName), text(disk.diskIdentifier), sizeText(disk.diskSize),
                                            where + QStringLiteral(" · ") + text(disk.partionMap)});
    QFont bold = row->font(0);
    bold.setWeight(QFont::DemiBold);
    row->setFont(0, bold);
    for (const UIVolumeEntry& volume : disk.pArrVolume) {
      new QTreeWidgetItem(tree_, {QStringLiteral("    ") + text(volume.volumeName), text(volume.diskIdentifier),
                                  sizeText(volume.totalSize), text(volume.filesystemName)});
    }
  }
  for (int c = 1; c < tree_->columnCount(); ++c) tree_->resizeColumnToContents(c);
}

QStringList InterimMainWindow::shownLines() const {
  QStringList lines;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) lines << tree_->topLevelItem(i)->text(0);
  return lines;
}
