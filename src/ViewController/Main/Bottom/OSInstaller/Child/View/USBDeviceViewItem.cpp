/*
 * Shows one disk as a card whose layout depends on the length of its name. diskEntry() measures
 * the name, picks a box height of one or two lines, fills the labels and then calls layoutParts(),
 * which resizeEvent also uses. A click on the button travels through selectButtonClicked() to
 * onSelect, and the receiver can read the disk from entry().
 */
#include "ViewController/Main/Bottom/OSInstaller/Child/View/USBDeviceViewItem.h"

#include <QFontMetrics>
#include <QLabel>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "Kit/Layer.h"
#include "Tools/ByteFormat.h"
#include "Tools/TextHelper.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

namespace {

// The name on at most two lines of `width`, the second cut with an ellipsis.
QString twoLines(const QString& name, const QFont& font, int width) {
  const QFontMetrics metrics(font);
  // A name may fit here and still have a two-line box, since nameHeight() also asks for spare
  // room.
  if (metrics.horizontalAdvance(name) <= width) return name;
  // Finds the longest start of the name that fits, then steps back to its last space. If "My
  // Backup Dr" is what fits of "My Backup Drive", the space at index 9 makes the cut 10, giving
  // "My Backup" and "Drive". At least one character stays on the first line, however narrow the
  // width.
  int cut = name.size();
  while (cut > 1 && metrics.horizontalAdvance(name.left(cut)) > width) --cut;
  const int space = name.left(cut).lastIndexOf(QLatin1Char(' '));
  // Without a space, or with one only at the very start, the name is broken inside the word.
  if (space > 0) cut = space + 1;
  return name.left(cut).trimmed() + QLatin1Char('\n') + metrics.elidedText(name.mid(cut), Qt::ElideRight, width);
}

}  // namespace

USBDeviceViewItem::USBDeviceViewItem(QWidget* parent)
    : vc::kit::View(parent),
      iconView_(new QLabel(this)),
      nameLabel_(new QLabel(this)),
      usageLabel_(new QLabel(this)),
      selectButton_(new HighLightButton(this)) {
  layer().setBackgroundColor(CloneLook::hex(hoverClickViewNormalBgHex));
  layer().setCornerRadius(radius8);
  iconView_->setPixmap(
      QPixmap::fromImage(vc::kit::Bundle::main().image(QStringLiteral("icon_external_disk"), QSize(96, 96))));
  iconView_->setAlignment(Qt::AlignCenter);
  CloneLook::styleLabel(nameLabel_, nameFont(), blackColorHex);
  nameLabel_->setTextFormat(Qt::PlainText);
  // Top alignment keeps a name that needs just one line in place when its box is two lines high.
  nameLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  CloneLook::styleLabel(usageLabel_, sfProFont(12), grayColorHex);
  usageLabel_->setAlignment(Qt::AlignCenter);
  styleSelectButton();
  connect(selectButton_, &HighLightButton::clicked, this, [this] { selectButtonClicked(); });
  resize(kWidth, kHeight);
}

QFont USBDeviceViewItem::nameFont() { return sfProMediumFont(16); }

int USBDeviceViewItem::nameHeight(double nameWidth) {
  // The comparison is strict: a width of 185 gives 196 > 195 and one line, while 186 gives 196 >
  // 196, which fails, and two lines.
  return kItemWidth > nameWidth + kNameAllowance ? kOneLineHeight : kTwoLinesHeight;
}

void USBDeviceViewItem::styleSelectButton() {
  selectButton_->layer().setCornerRadius(radius6);
  QColor border = CloneLook::hex(blackBgHex);
  border.setAlphaF(0.2);
  selectButton_->layer().setBorderColor(border);
  selectButton_->layer().setBorderWidth(1);
  selectButton_->setNormalTitleColor(CloneLook::hex(blackColorHex));
  selectButton_->setHoverTitleColor(QColor(Qt::white));
  selectButton_->setTitleFont(sfProFont(13));
  selectButton_->setCustomTitle(QStringLiteral("Select"));
  selectButton_->setNormalBackgroundColor(CloneLook::hex(whiteBgHex));
  selectButton_->setHoverBackgroundColor(CloneLook::hex(hoverBlueBgHex));
  selectButton_->setPressedBackgroundColor(CloneLook::hex(pressBlueBgHex));
  selectButton_->setDisabledBackgroundColor(CloneLook::hex(dissableBlueBgHex));
  selectButton_->setFocusPolicy(Qt::NoFocus);
  selectButton_->setEnabled(true);  // last: the normal colours take their place
}

void USBDeviceViewItem::diskEntry(const UIDiskEntry& entry) {
  entry_ = entry;
  // A missing name becomes an empty text, which measures as one line.
  const QString name = QString::fromStdString(entry.diskName.value_or(""));
  nameHeight_ = nameHeight(TextHelper::widthOfString(name, nameFont()));
  nameLabel_->setText(nameHeight_ == kOneLineHeight ? name : twoLines(name, nameLabel_->font(), kItemWidth));
  // The label may show a shortened name, so the tool tips carry the whole one.
  nameLabel_->setToolTip(name);
  setToolTip(name);
  const FormattedBytes size = formatBytes(entry.diskSize);
  usageLabel_->setText(QStringLiteral("%1 %2").arg(size.value, rawValue(size.unit)));
  // A new name can change the box height without any resize event, so the parts are placed again
  // here.
  layoutParts();
}

void USBDeviceViewItem::setSelectTitle(const QString& title) { selectButton_->setCustomTitle(title); }

void USBDeviceViewItem::selectButtonClicked() {
  if (onSelect) onSelect(this);
}

void USBDeviceViewItem::resizeEvent(QResizeEvent*) { layoutParts(); }

void USBDeviceViewItem::layoutParts() {
  iconView_->setGeometry(0, 28, width(), 96);
  nameLabel_->setGeometry((width() - kItemWidth) / 2, 136, kItemWidth, nameHeight_);
  // The size line follows the name: it starts at 160 under one line and at 180 under two. In the
  // second case it ends at 200, still clear of the button, which starts at 270 - 56 = 214 on a
  // card of the default height.
  usageLabel_->setGeometry(0, 136 + nameHeight_ + 4, width(), 20);
  selectButton_->setGeometry((width() - 140) / 2, height() - 56, 140, 32);
}
