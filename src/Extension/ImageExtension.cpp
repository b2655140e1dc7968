/*
 * Makes gradient, plain and tinted images pixel by pixel or with a painter, and puts named
 * pictures into an image view. The two gradient functions differ only in the end point they give
 * to gradient(). The loading functions all end in the loadGifImage() overload that takes a bundle,
 * so a GIF is preferred whichever of them is called.
 */
#include "Extension/ImageExtension.h"

#include <QLinearGradient>
#include <QPainter>

#include "Extension/ColorExtension.h"
#include "Kit/Bundle.h"
#include "Tools/ConsoleLog.h"

namespace {

constexpr const char* kTemplateKey = "template";

QImage gradient(const QStringList& colors, QSize size, QPointF start, QPointF end) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // An empty size makes a null image, on which a painter cannot be opened.
  if (colors.size() < 2 || size.isEmpty()) return image;
  QLinearGradient g(start, end);
  g.setColorAt(0, colorWithHex(colors[0]));
  g.setColorAt(1, colorWithHex(colors[1]));
  QPainter p(&image);
  p.fillRect(image.rect(), g);
  return image;
}

}  // namespace

QImage gradientImageFromLeftToRight(const QStringList& colors, QSize size) {
  return gradient(colors, size, QPointF(0, 0), QPointF(size.width(), 0));
}

QImage gradientImageFromTopToBottom(const QStringList& colors, QSize size) {
  return gradient(colors, size, QPointF(0, 0), QPointF(0, size.height()));
}

QImage createImage(const QColor& color, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

QImage tinted(const QImage& image, const QColor& color) {
  if (image.isNull()) return image;
  // Without premultiplication the channels hold the plain colour, so a half-transparent white
  // pixel still counts as full brightness. Writing through scanLine() detaches the copy, which
  // leaves the caller's image unchanged.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      QRgb px = line[x];
      // Rec. 709 brightness, as a monochrome filter weighs the channels.
      double light = (0.2126 * qRed(px) + 0.7152 * qGreen(px) + 0.0722 * qBlue(px)) / 255.0;
      // For red 200 and a pixel of grey 128, light is about 0.502 and the result 100. The alpha of
      // `color` plays no part.
      line[x] = qRgba(int(color.red() * light + 0.5), int(color.green() * light + 0.5),
                      int(color.blue() * light + 0.5), qAlpha(px));
    }
  }
  return out;
}

bool isTemplated(const QImage& image) { return image.text(QLatin1String(kTemplateKey)) == QLatin1String("1"); }

void setTemplated(QImage& image, bool on) {
  image.setText(QLatin1String(kTemplateKey), on ? QStringLiteral("1") : QString());
}

void loadGifImage(vc::kit::ImageView* view, const QString& name, vc::kit::ImageView::Scaling scaling,
                  const vc::kit::Bundle& bundle) {
  view->setAnimates(true);
  view->setImageScaling(scaling);
  QString gif = bundle.pathForResource(name, QStringLiteral("gif"));
  // A GIF that is found but refused by setGif() also falls through to the named picture.
  if (!gif.isEmpty() && view->setGif(gif)) return;
  if (view->setNamedImage(name, bundle)) return;
  ConsoleLog::info(QStringLiteral("Image not found for name '%1'").arg(name));
}

void loadGifImage(vc::kit::ImageView* view, const QString& name, vc::kit::ImageView::Scaling scaling) {
  loadGifImage(view, name, scaling, vc::kit::Bundle::main());
}

void loadImage(vc::kit::ImageView* view, const QString& name, vc::kit::ImageView::Scaling scaling) {
  loadGifImage(view, name, scaling, vc::kit::Bundle::main());
}
