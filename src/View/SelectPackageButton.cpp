#include "View/SelectPackageButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Extension/ColorExtension.h"
#include "Kit/Bundle.h"

SelectPackageButton::SelectPackageButton(QWidget* parent) : StateImageButton(parent) {}

SelectPackageButton::SelectPackageButton(const QImage& normalImage, const QImage& hoverImage,
                                         const QImage& pressedImage, const QImage& disabledImage, QWidget* parent)
    : StateImageButton(parent) {
  defaultImage = normalImage;
  this->hoverImage = hoverImage;
  this->pressedImage = pressedImage;
  this->disabledImage = disabledImage;
}

void SelectPackageButton::setSpacing(double spacing) {
  spacing_ = spacing;
  update();
}

void SelectPackageButton::setLeftMargin(double margin) {
  leftMargin_ = margin;
  update();
}

void SelectPackageButton::awakeFromNib() {
  setText(QString());
  updateColors();
}

QSize SelectPackageButton::sizeHint() const { return image().isNull() ? QSize(120, 32) : image().size(); }

void SelectPackageButton::updateColors() {
  if (isEnabled()) {
    setTextColor(normalTitleColor.value_or(colorWithHex(QLatin1String(kFallbackNormalTitleHex))));
  } else {
    setTextColor(disabledTitleColor.value_or(colorWithHex(QLatin1String(kFallbackDisabledTitleHex))));
  }
}

void SelectPackageButton::enabledChanged() {
  updateColors();
  update();
}

SelectPackageButton::Placement SelectPackageButton::place(double height, double leftMargin, double spacing,
                                                          QSizeF icon, QSizeF title) {
  return {QPointF(leftMargin, (height - icon.height()) / 2),
          QPointF(leftMargin + icon.width() + spacing, (height - title.height()) / 2)};
}

void SelectPackageButton::draw(QPainter& painter) {
  drawStateImage(painter);
  if (!customTitle()) return;
  const std::optional<QString>& name = isEnabled() ? normalImageName : disabledImageName;
  const vc::kit::Bundle& bundle = vc::kit::Bundle::main();
  if (!name || !bundle.hasImage(*name)) return;
  QImage icon = bundle.image(*name, imageSize.value_or(QSize()));
  QFont font = titleFontOrOwn();
  QFontMetricsF fm(font);
  QSizeF titleSize(fm.horizontalAdvance(*customTitle()), fm.height());
  Placement at = place(height(), leftMargin_, spacing_, icon.size(), titleSize);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(at.icon, icon);
  painter.setFont(font);
  painter.setPen(textColor());
  painter.drawText(QRectF(at.title, titleSize), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, *customTitle());
}
