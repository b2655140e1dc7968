/*
 * Shows a list of disks and volumes as rows of a tree. A disk notification leads through the main
 * queue to reload(), which pulls a fresh list from source_ into disks_ and redraws. A language
 * change skips the pull: changeTextDisplay() redraws the stored disks_ with newly looked up texts.
 */
#include "App/InterimMainWindow.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "App/AppConstants.h"
#include "App/NotificationNames.h"
#include "Extension/Localize.h"
#include "Kit/ApplicationLook.h"
#include "Kit/Bundle.h"
#include "Kit/QtMainQueue.h"
#include "Tools/ByteFormat.h"

namespace {

constexpr int kMargin = 24;
constexpr int kHeadingPixels = 20;
constexpr int kRowHeight = 24;

QString sizeText(int64_t bytes) {
  const FormattedBytes f = formatBytes(bytes);
  return f.value + QLatin1Char(' ') + rawValue(f.unit);
}

// An absent string becomes an empty one, so its cell stays blank.
QString value(const std::optional<std::string>& s) { return s ? QString::fromStdString(*s) : QString(); }

}  // namespace

InterimMainWindow::InterimMainWindow(ListSource source, vc::NotificationCenter& center, const Defaults& defaults,
                                     QWidget* parent)
    : QWidget(parent), source_(std::move(source)), defaults_(defaults), heading_(new QLabel(this)), tree_(new QTreeWidget(this)) {
  setWindowTitle(QStringLiteral("Tarnwick Volcraft"));
  resize(int(AppConstants::mainViewControllerWidth), int(AppConstants::mainViewControllerHeight));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  heading_->setFont(vc::kit::ApplicationLook::font(kHeadingPixels, QFont::DemiBold));
  layout->addWidget(heading_);
  tree_->setColumnCount(4);
  tree_->setRootIsDecorated(false);
  tree_->setAlternatingRowColors(true);
  tree_->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kRowHeight));
  tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  layout->addWidget(tree_);

  // Both names lead to the same reload. The notification itself is ignored, because the list is
  // pulled from source_.
  for (const char* name : {NotificationName::fetchedAllDisk, NotificationName::diskChanged}) {
    observers_.push_back(center.addObserver(name, [this](const vc::Notification&) {
      vc::kit::postToMain(this, [this] { reload(); });
    }));
  }
  observers_.push_back(center.addObserver(NotificationName::languageChanged, [this](const vc::Notification&) {
    vc::kit::postToMain(this, [this] { changeTextDisplay(); });
  }));
  // Sets the heading and column titles before a list has arrived; disks_ is still empty, so no
  // rows are made.
  changeTextDisplay();
}

void InterimMainWindow::reload() {
  // An empty source gives an empty list, and that still counts as a list received.
  disks_ = source_ ? source_() : std::vector<UIDiskEntry>{};
  ++listsReceived_;
  changeTextDisplay();
}

void InterimMainWindow::changeTextDisplay() {
  heading_->setText(text("Disks"));
  tree_->setHeaderLabels({text("Name"), text("Identifier"), text("Size"), text("Type")});
  // Deletes the old rows together with any selection but keeps the header labels. Pointers to row
  // items do not survive a redraw.
  tree_->clear();
  for (const UIDiskEntry& disk : disks_) {
    const QString where = disk.isExternal ? text("External") : text("Internal");
    // Naming the tree as parent appends a top-level row, which the tree then owns.
    auto* row = new QTreeWidgetItem(tree_, {value(disk.diskName), value(disk.diskIdentifier), sizeText(disk.diskSize),
                                            where + QStringLiteral(" · ") + value(disk.partionMap)});
    QFont bold = row->font(0);
    bold.setWeight(QFont::DemiBold);
    row->setFont(0, bold);
    for (const UIVolumeEntry& volume : disk.pArrVolume) {
      // Volumes are top-level rows too, and four leading spaces stand in for nesting. A disk with
      // two volumes therefore gives three top-level rows, which is why shownLines() finds volumes
      // without descending into children.
      new QTreeWidgetItem(tree_, {QStringLiteral("    ") + value(volume.volumeName), value(volume.diskIdentifier),
                                  sizeText(volume.totalSize), value(volume.filesystemName)});
    }
  }
  // Starts at 1 because column 0 stretches over the width the others leave. It runs after the rows
  // are filled, so the widths fit the new texts.
  for (int c = 1; c < tree_->columnCount(); ++c) tree_->resizeColumnToContents(c);
}

QString InterimMainWindow::text(const char* english) const {
  return localize(QString::fromUtf8(english), defaults_, vc::kit::Bundle::main());
}

QStringList InterimMainWindow::shownLines() const {
  QStringList lines;
  // Takes the first column only, so a volume's line includes its indent.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) lines << tree_->topLevelItem(i)->text(0);
  return lines;
}
