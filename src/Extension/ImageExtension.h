// Small images made in code, and named images put into an image view.
//
// Threads: main thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "Kit/ImageView.h"

namespace vc::kit {
class Bundle;
}

// An image of `size` filled with a linear gradient from the first colour
// text to the second (read by colorWithHex at alpha 1); later entries are
// ignored, and fewer than two leave the image transparent.
QImage gradientImageFromLeftToRight(const QStringList& colors, QSize size);
QImage gradientImageFromTopToBottom(const QStringList& colors, QSize size);

// An image of `size` (200 x 200 by default) filled with `color`.
QImage createImage(const QColor& color, QSize size = QSize(200, 200));

// A copy of `image` recoloured in `color`: each pixel takes the colour at
// the pixel's brightness and keeps its transparency. An empty image is
// returned as it is.
QImage tinted(const QImage& image, const QColor& color);

// An image's template flag (drawn by the platform in the current tint).
bool isTemplated(const QImage& image);
void setTemplated(QImage& image, bool on);

// Turns the view's animation on, sets its scaling, then shows the bundle's
// named GIF (an animation of that name) or picture. When there is neither,
// "Image not found for name '<name>'" goes to standard output and the view
// keeps its picture.
void loadGifImage(vc::kit::ImageView* view, const QString& name,
                  vc::kit::ImageView::Scaling scaling = vc::kit::ImageView::Scaling::proportionallyUpOrDown);
void loadImage(vc::kit::ImageView* view, const QString& name,
               vc::kit::ImageView::Scaling scaling = vc::kit::ImageView::Scaling::proportionallyUpOrDown);
void loadGifImage(vc::kit::ImageView* view, const QString& name, vc::kit::ImageView::Scaling scaling,
                  const vc::kit::Bundle& bundle);
