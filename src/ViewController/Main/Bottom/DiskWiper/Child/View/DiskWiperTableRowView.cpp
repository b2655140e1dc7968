/*
 * Shows one wipe target as a card and passes its Select click on. One of the two model setters
 * fills the name and warning lines and sets the warning's colour. The button and topLabel_ share
 * one rectangle: the pointer and click handlers only show or hide the label, and the button
 * beneath it stays in place. A click runs through selectDiskButtonClicked to the delegate, which
 * gets the row itself.
 */
#include "ViewController/Main/Bottom/DiskWiper/Child/View/DiskWiperTableRowView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Kit/ImageView.h"
#include "Kit/Layer.h"
#include "Tools/ByteFormat.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

DiskWiperTableRowView::DiskWiperTableRowView(QWidget* parent)
    : vc::kit::View(parent),
      icon_(new vc::kit::ImageView(this)),
      name_(new QLabel(this)),
      desc_(new QLabel(this)),
      button_(new HighLightButton(this)),
      topLabel_(new QLabel(QStringLiteral("Select"), this)) {
  setMouseTracking(true);
  CloneLook::stylePrimary(button_, sfProMediumFont(13), localize("Select"));
  connect(button_, &HighLightButton::clicked, this, [this] { selectDiskButtonClicked(); });
  CloneLook::styleLabel(name_, sfProMediumFont(13), blackColorHex);
  // Names come from the disks, so they are shown as plain text; otherwise a name that looks like
  // markup would be rendered as rich text.
  name_->setTextFormat(Qt::PlainText);
  styleWarning(grayColorHex);
  desc_->setWordWrap(true);
  desc_->setTextFormat(Qt::PlainText);
  CloneLook::styleLabel(topLabel_, sfProMediumFont(13), blackColorHex);
  topLabel_->setAlignment(Qt::AlignCenter);
  vc::kit::Layer& l = vc::kit::Layer::of(topLabel_);
  l.setBackgroundColor(Qt::white);
  l.setBorderColor(colorWithHex(QString::fromLatin1(blackBgHex), 0.2));
  l.setBorderWidth(1.0);
  l.setCornerRadius(radius8);
  l.setMasksToBounds(true);
  // The label lies over the button, and without this it would take the clicks meant for the
  // button.
  topLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  icon_->setNamedImage(QStringLiteral("icon_external_disk"), vc::kit::Bundle::main());
  resize(620, kRowHeight);
}

// Both model setters call this first, so a row that changes from a disk to a container does not
// keep the red.
void DiskWiperTableRowView::styleWarning(const char* colorHex) { CloneLook::styleLabel(desc_, sfProFont(12), colorHex); }

void DiskWiperTableRowView::setDiskModel(const UIDiskEntry& disk) {
  styleWarning(kDiskWarningHex);
  const QString kind = localize(disk.isExternal ? "External Disk" : "Internal Disk");
  // Both arguments go into one arg() call, which fills the places in a single pass; a "%2" inside
  // a disk's name therefore stays as it is.
  name_->setText(QStringLiteral("%1, %2").arg(QString::fromStdString(disk.diskName.value_or(std::string())), kind));
  desc_->setText(QStringLiteral(
      "We will erase the entire disk. All partitions and data on the disk will be destroyed and cannot be recovered."));
}

void DiskWiperTableRowView::setContainerModel(const UIVolumeEntry& volume) {
  styleWarning(grayColorHex);
  const QString kind = localize(volume.isExternal ? "External Disk" : "Internal Disk");
  const FormattedBytes size = formatBytes(volume.totalSize);
  // A missing name and an empty one are treated alike: the identifier takes its place. A nameless
  // volume "disk4s1" of 64 GB on "USB" reads "disk4s1 (64 GB, USB, External Disk)" if formatBytes
  // yields 64 and GB.
  const std::string name = volume.volumeName.value_or(std::string());
  name_->setText(QStringLiteral("%1 (%2, %3, %4)")
                     .arg(QString::fromStdString(name.empty() ? volume.diskIdentifier.value_or(std::string()) : name),
                          QStringLiteral("%1 %2").arg(size.value, rawValue(size.unit)),
                          QString::fromStdString(volume.parentName.value_or(std::string())), kind));
  desc_->setText(QStringLiteral("All data within the Ventoy container will be destroyed and cannot be recovered."));
}

// The label covers the button again before the delegate is told. The delegate comes last, so the
// row touches none of its members after the call; without a delegate the click ends here.
void DiskWiperTableRowView::selectDiskButtonClicked() {
  topLabel_->show();
  if (delegate_) delegate_->clickedSelectDiskButton(this);
}

void DiskWiperTableRowView::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(CloneLook::hex("#E4E9F0"), 1));
  painter.setBrush(CloneLook::hex(hoverClickViewNormalBgHex));
  // The extra half pixel puts the one-pixel pen on pixel centres. In a row of 620 x 80 the card
  // runs from 6.5 to 73.5 in height, which leaves a gap of 12 between the cards of adjoining rows.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, kCardInset + 0.5, -0.5, -kCardInset - 0.5), radius8, radius8);
}

void DiskWiperTableRowView::resizeEvent(QResizeEvent*) {
  const int h = height();
  icon_->setGeometry(16, (h - kIconSide) / 2, kIconSide, kIconSide);
  const int textLeft = 16 + kIconSide + 12;
  // At a width of 620 the text starts at 68 and is 620 - 68 - 96 - 32 = 424 wide. It ends at 492,
  // 16 before the button at 508.
  const int textWidth = width() - textLeft - kButtonWidth - 32;
  name_->setGeometry(textLeft, kCardInset + 10, textWidth, 18);
  desc_->setGeometry(textLeft, kCardInset + 30, textWidth, h - 2 * kCardInset - 36);
  const QRect button(width() - kButtonWidth - 16, (h - kButtonHeight) / 2, kButtonWidth, kButtonHeight);
  button_->setGeometry(button);
  topLabel_->setGeometry(button);
  // Keeps the label above the button, whose rectangle it shares.
  topLabel_->raise();
}

void DiskWiperTableRowView::enterEvent(QEnterEvent*) { topLabel_->hide(); }
void DiskWiperTableRowView::leaveEvent(QEvent*) { topLabel_->show(); }
// Accepting the event keeps it from the parent widget. Hiding the label here uncovers the button
// again after selectDiskButtonClicked has shown the label under a resting pointer.
void DiskWiperTableRowView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  topLabel_->hide();
}
void DiskWiperTableRowView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  topLabel_->hide();
}
