/*
 * Draws one attribute row from an entry: setDiskHealthData() picks the colours by state and writes
 * the four texts, while layoutCells() places the dot and the cells from columnRect(). That
 * function is static and depends only on its arguments, so the header can use it too. A row can be
 * filled repeatedly, since each call replaces the texts and a known state replaces the colours.
 */
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableRowView.h"

#include <QImage>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "View/CanTruncatedTextField.h"

namespace {

constexpr int kStateWidth = 44;
constexpr int kIdWidth = 52;
constexpr int kCurrentWidth = 80;
constexpr int kThresholdWidth = 90;
constexpr int kCellInset = 6;

QColor hex(const char* h) { return colorWithHex(QString::fromLatin1(h)); }

}  // namespace

DiskHealthTableRowView::DiskHealthTableRowView(QWidget* parent)
    : vc::kit::View(parent),
      greenColor_(hex(greenHex)),
      yellowColor1_(hex(yellowHex1)),
      yellowColor2_(hex(yellowHex2)),
      redColor_(hex(redHex)),
      blackColor_(hex(AppConstants::blackColorHex)) {
  iconImageView_ = new vc::kit::ImageView(this);
  iconImageView_->setImageScaling(vc::kit::ImageView::Scaling::axesIndependently);
  auto cell = [this](Qt::Alignment alignment) {
    auto* l = new CanTruncatedTextField(this);
    l->setCustomFont(sfProFont(12));
    l->setCustomAlignment(alignment);
    l->setCustomTextColor(blackColor_);
    return l;
  };
  idLabel_ = cell(Qt::AlignHCenter);
  attributeLabel_ = cell(Qt::AlignLeft);
  currentLabel_ = cell(Qt::AlignLeft);
  thresholdLabel_ = cell(Qt::AlignLeft);
  resize(400, kHeight);
  layoutCells();
}

QRect DiskHealthTableRowView::columnRect(int column, int width, int height) {
  // The attribute column takes what the fixed columns, 266 together, leave over: 134 at a width of
  // 400, and 0 instead of a negative width below 266.
  const int attributeWidth = std::max(0, width - kStateWidth - kIdWidth - kCurrentWidth - kThresholdWidth);
  const int widths[] = {kStateWidth, kIdWidth, attributeWidth, kCurrentWidth, kThresholdWidth};
  int x = 0;
  // Sums the widths to the left: at a width of 400, column 3 starts at 44 + 52 + 134 = 230.
  // `column` must be 0 to 4, as it indexes the array unchecked.
  for (int i = 0; i < column; ++i) x += widths[i];
  return QRect(x, 0, widths[column], height);
}

QString DiskHealthTableRowView::intToHex(int32_t value) {
  // The cast makes a negative value print as its 32-bit pattern: -1 gives FFFFFFFF. 194 gives C2,
  // and 5 becomes 05 through the zero added below.
  const QString digits = QString::number(static_cast<uint32_t>(value), 16).toUpper();
  return value >= 0 && value < 16 ? QLatin1Char('0') + digits : digits;
}

void DiskHealthTableRowView::layoutCells() {
  const QRect state = columnRect(0, width(), height());
  // QRect::center() rounds down for an even width, here to 21 in the 44 wide column. The + 1 makes
  // up for it: x = 21 - 5 + 1 = 17, which leaves 17 on both sides of the dot.
  iconImageView_->setGeometry(state.center().x() - kDotSide / 2 + 1, (height() - kDotSide) / 2, kDotSide, kDotSide);
  // A round dot: corners of half its width.
  bevelWithRadius(iconImageView_, kDotSide / 2.0);
  CanTruncatedTextField* cells[] = {idLabel_, attributeLabel_, currentLabel_, thresholdLabel_};
  for (int i = 0; i < 4; ++i) {
    const QRect r = columnRect(i + 1, width(), height());
    const int inset = i == 0 ? 0 : kCellInset;
    cells[i]->setGeometry(r.adjusted(inset, 0, -inset, 0));
  }
}

void DiskHealthTableRowView::resizeEvent(QResizeEvent* event) {
  vc::kit::View::resizeEvent(event);
  layoutCells();
}

void DiskHealthTableRowView::setDiskHealthData(const DiskHealthAttributeThresholdEntry& entry) {
  const int32_t state = entry.stValue;
  // Left empty by an unknown state, which is how the code below knows to skip the colours and
  // still write the texts.
  std::optional<QColor> dot, text;
  switch (state) {
    case twkDiskHealthAttributeSTNormal: dot = greenColor_, text = blackColor_; break;
    case twkDiskHealthAttributeSTBad: dot = redColor_, text = redColor_; break;
    case twkDiskHealthAttributeSTWarning: dot = yellowColor1_, text = yellowColor2_; break;
    default: break;  // an unknown state keeps the colours as they were
  }
  if (dot) {
    dotColor_ = *dot;
    // A plain filled square that the image view stretches to the dot's size; the round shape comes
    // from the corners set in layoutCells().
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(*dot);
    iconImageView_->setImage(image);
  }
  auto fill = [&](CanTruncatedTextField* label, const QString& value) {
    if (text) label->setCustomTextColor(*text);
    label->setTextWithEllipsis(value);
  };
  fill(idLabel_, intToHex(entry.idValue));
  fill(attributeLabel_, entry.strAttribute ? QString::fromStdString(*entry.strAttribute) : QStringLiteral("--"));
  fill(currentLabel_, QString::number(entry.current));
  fill(thresholdLabel_, QString::number(entry.threshold));
}
