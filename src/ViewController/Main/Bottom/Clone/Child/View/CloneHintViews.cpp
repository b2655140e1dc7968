/*
 * Builds and lays out three small hint panels, each a text beside an icon or a close button. The
 * constructors fix fonts, colours and images once, while positions are set only in resizeEvent,
 * from the size the panel is given. The pictures are painted in code, by CloneLook::sign and the
 * local cross helper. A click on the close button goes no further than the delegate; the panel
 * does not hide itself.
 */
#include "ViewController/Main/Bottom/Clone/Child/View/CloneHintViews.h"

#include <QLabel>
#include <QTextDocument>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/ImageView.h"
#include "Kit/Layer.h"
#include "View/HoverButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

namespace {

QImage cross() {
  QImage image(QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(CloneLook::hex(grayColorHex), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(6, 6), QPointF(18, 18));
  p.drawLine(QPointF(18, 6), QPointF(6, 18));
  return image;
}

}  // namespace

OSCloneTipsView::OSCloneTipsView(QWidget* parent)
    : vc::kit::View(parent), icon_(new vc::kit::ImageView(this)), content_(new QLabel(this)) {
  layer().setBackgroundColor(CloneLook::hex(kBackgroundHex));
  layer().setCornerRadius(radius6);
  icon_->setImage(CloneLook::sign(normalBlueBgHex, QLatin1Char('i')));
  CloneLook::styleLabel(content_, sfProFont(13), normalBlueBgHex);
  content_->setWordWrap(true);
  content_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void OSCloneTipsView::resizeEvent(QResizeEvent*) {
  icon_->setGeometry(12, (height() - 16) / 2, 16, 16);
  // The text starts 8 px after the icon (12 + 16 + 8 = 36) and leaves 12 px free on the right: in
  // a 300 px panel it is 252 px wide and ends at 288.
  content_->setGeometry(36, 0, width() - 48, height());
}

DiskNotEnoughView::DiskNotEnoughView(QWidget* parent)
    : vc::kit::View(parent), icon_(new vc::kit::ImageView(this)), title_(new NotScrollTextView(this)) {
  icon_->setImage(CloneLook::sign(kTextHex, QLatin1Char('!')));
  CloneLook::styleText(title_, sfProFont(kFontSize), kTextHex, Qt::AlignLeft);
  // With the document's default margin the text would wrap in less than textWidth(), and a height
  // measured for that width could be too small.
  title_->document()->setDocumentMargin(0);
}

void DiskNotEnoughView::resizeEvent(QResizeEvent*) {
  icon_->setGeometry(0, 2, kIconSide, kIconSide);
  // For a width of 200 the text gets 200 - 14 - 6 = 180 px, starting at x = 20.
  title_->setGeometry(kIconSide + 6, 0, textWidth(width()), height());
}

SectorBySectorTipsView::SectorBySectorTipsView(QWidget* parent)
    : vc::kit::View(parent), content_(new QLabel(this)), close_(new HoverButton(cross(), cross(), cross(), this)) {
  layer().setBackgroundColor(CloneLook::hex(hoverClickViewNormalBgHex));
  layer().setCornerRadius(radius6);
  CloneLook::styleLabel(content_, sfProFont(13), blackColorHex);
  content_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  content_->setWordWrap(true);
  close_->awakeFromNib();
  connect(close_, &HoverButton::clicked, this, [this] { closeButtonClicked(); });
}

void SectorBySectorTipsView::closeButtonClicked() {
  // Without a delegate the click does nothing. The pointer is not owned, so a delegate that goes
  // away first has to be unset by its owner.
  if (delegate_) delegate_->closeSectorBySectorTipsView();
}

void SectorBySectorTipsView::resizeEvent(QResizeEvent*) {
  // The text ends at width - 36 and the button starts at width - 30, which keeps 6 px between
  // them.
  content_->setGeometry(12, 0, width() - 48, height());
  close_->setGeometry(width() - 30, (height() - 18) / 2, 18, 18);
}
