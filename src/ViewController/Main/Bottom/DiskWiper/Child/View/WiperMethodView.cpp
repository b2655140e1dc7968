/*
 * Shows a wipe method as a pill-shaped tile and reports its click. An invalid overlay_ means the
 * normal look; showOverlay and resetHoverState switch between the looks by changing that colour
 * together with the visibility of the child widgets. All tiles share one pointer to the hovered
 * tile, through which a newly entered tile clears the one before it.
 */
#include "ViewController/Main/Bottom/DiskWiper/Child/View/WiperMethodView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Extension/FontExtension.h"
#include "Kit/Bundle.h"
#include "Kit/ImageView.h"
#include "Kit/Layer.h"
#include "Tools/IconHelper.h"
#include "Tools/TextHelper.h"
#include "ViewController/Main/Bottom/Clone/Child/View/CloneLook.h"

using namespace AppConstants;

namespace {
// A QPointer turns null when its tile is destroyed, so the next tile entered does not reset a
// deleted one.
QPointer<WiperMethodView>& hovered() {
  static QPointer<WiperMethodView> view;
  return view;
}
}  // namespace

WiperMethodView::WiperMethodView(QWidget* parent)
    : vc::kit::View(parent),
      icon_(new vc::kit::ImageView(this)),
      name_(new QLabel(this)),
      desc_(new QLabel(this)),
      select_(new QLabel(QStringLiteral("Select"), this)) {
  layer().setBackgroundColor(CloneLook::hex("#EDF4F5"));
  layer().setCornerRadius(kHeight / 2.0);
  layer().setMasksToBounds(true);
  CloneLook::styleLabel(name_, sfProBoldFont(13), "#000000");
  CloneLook::styleLabel(desc_, sfProFont(13), grayColorHex);
  CloneLook::styleLabel(select_, sfProBoldFont(13), "#FFFFFF");
  select_->setAlignment(Qt::AlignCenter);
  select_->hide();
  // Lets pointer events pass through the texts to the tile, which handles the hover and the click.
  for (QLabel* l : {name_, desc_, select_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  setCursor(Qt::PointingHandCursor);
  resize(200, kHeight);
}

WiperMethodView* WiperMethodView::currentlyHoveredView() { return hovered().data(); }

// Measures with the fonts the constructor gives the labels; a font changed in one place must
// change in the other. Texts of 80 and 60 give 80 + 60 + 67 = 207.
int WiperMethodView::widthFor(const DiskWiperMethodModel& model) {
  return int(TextHelper::widthOfString(model.methodName, sfProBoldFont(13)) +
             TextHelper::widthOfString(model.methodDesc, sfProFont(13))) + kFixedWidth;
}

void WiperMethodView::setWiperMethodModelData(const DiskWiperMethodModel& model) {
  iconName_ = IconHelper::getIconImageWithWiperMethodType(model.wiperMethodType);
  icon_->setNamedImage(iconName_, vc::kit::Bundle::main());
  name_->setText(model.methodName);
  desc_->setText(QStringLiteral("(%1)").arg(model.methodDesc));
  model_ = model;
  // The name's width decides where the description starts, and a new text does not itself cause a
  // resize event.
  resizeEvent(nullptr);
}

void WiperMethodView::setChosen(bool chosen) {
  chosen_ = chosen;
  update();
}

// The fixed parts fit kFixedWidth: 12 + icon + 6 before the name, 3 between
// the texts, the parentheses, and 8 after.
void WiperMethodView::resizeEvent(QResizeEvent*) {
  icon_->setGeometry(12, (height() - kIconSide) / 2, kIconSide, kIconSide);
  const int nameWidth = name_->fontMetrics().horizontalAdvance(name_->text()) + 1;
  name_->setGeometry(12 + kIconSide + 6, 0, nameWidth, height());
  // QRect::right() is the last pixel inside, hence 4 for a gap of 3: a name at 42 with width 81
  // has its right at 122, and the description starts at 126.
  const int descLeft = name_->geometry().right() + 4;
  desc_->setGeometry(descLeft, 0, std::max(0, width() - descLeft), height());
  select_->setGeometry(rect());
}

void WiperMethodView::draw(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  // The outline's pen is 2 wide and centred on its path; the inset of 1 keeps all of it inside the
  // tile, and the radius shrinks by the same 1.
  const QRectF pill = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = kHeight / 2.0 - 1;
  // The overlay takes precedence, so a chosen tile shows no outline while it is covered.
  if (overlay_.isValid()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(overlay_);
    painter.drawRoundedRect(pill, radius, radius);
    return;
  }
  if (!chosen_) return;
  painter.setPen(QPen(CloneLook::hex(normalBlueBgHex), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(pill, radius, radius);
}

// The overlay is painted as a pill over the tile's own ground; its label
// alone stays on top.
void WiperMethodView::showOverlay(const char* colorHex) {
  overlay_ = CloneLook::hex(colorHex);
  for (QWidget* w : std::initializer_list<QWidget*>{icon_, name_, desc_}) w->hide();
  select_->show();
  select_->raise();
  update();
}

// Puts back an invalid colour, which is what draw tests; a chosen tile gets its outline back with
// the repaint.
void WiperMethodView::resetHoverState() {
  overlay_ = QColor();
  select_->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{icon_, name_, desc_}) w->show();
  update();
}

void WiperMethodView::enterEvent(QEnterEvent*) {
  // Clears the earlier tile here instead of waiting for its leave event, so two tiles are not left
  // covered.
  if (WiperMethodView* shown = hovered().data()) shown->resetHoverState();
  hovered() = this;
  showOverlay(osInstallerHoverBgHex);
}

void WiperMethodView::leaveEvent(QEvent*) {
  // If another tile has been entered meanwhile, it has already reset this one, and the shared
  // pointer is no longer this tile's to clear.
  if (hovered().data() != this) return;
  resetHoverState();
  hovered() = nullptr;
}

void WiperMethodView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  showOverlay(pressBlueBgHex);
}

void WiperMethodView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  showOverlay(pressBlueBgHex);
  // A tile without a model reports nothing. The overlay stays after the release until the pointer
  // leaves or another tile is entered.
  if (delegate_ && model_) delegate_->wiperMethodViewDidClick(this, *model_);
}
