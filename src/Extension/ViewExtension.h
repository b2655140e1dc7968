// The look of any view: background colour, rounded corners, border and two
// endless rotations, all held by the view's layer (vc::kit::Layer, made on
// first use), and short accessors for the parts of a view's frame.
//
// Frames are in Qt's top-left coordinates: `top` is the upper edge (y),
// `right` the right edge (x + width). Writing an accessor sets a whole new
// geometry, so the view's usual resize and move handling runs.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <map>
#include <optional>

#include "Kit/LayerGeometry.h"

// A corner of a view, as a person sees it; rawValue() is its corner-mask bit.
enum class MaskCorner { topLeft, topRight, bottomRight, bottomLeft };
int rawValue(MaskCorner corner);

namespace ViewFrame {
double x(const QWidget* v);
void setX(QWidget* v, double value);
double y(const QWidget* v);
void setY(QWidget* v, double value);
double width(const QWidget* v);
void setWidth(QWidget* v, double value);    // origin kept
double height(const QWidget* v);
void setHeight(QWidget* v, double value);   // origin kept
double top(const QWidget* v);
void setTop(QWidget* v, double value);      // moves the view; its height stays
double right(const QWidget* v);
void setRight(QWidget* v, double value);    // moves the view; its width stays
QPointF center(const QWidget* v);
void setCenter(QWidget* v, QPointF value);  // size kept
double centerX(const QWidget* v);
void setCenterX(QWidget* v, double value);  // vertical centre kept
double centerY(const QWidget* v);
void setCenterY(QWidget* v, double value);  // horizontal centre kept
QSizeF size(const QWidget* v);
void setSize(QWidget* v, QSizeF value);     // origin kept
}  // namespace ViewFrame

// The layer's background colour; absent clears it (and reads absent for a
// view without a layer).
std::optional<QColor> backGroundColor(const QWidget* view);
void setBackGroundColor(QWidget* view, const std::optional<QColor>& color);

// Removes (and deletes) every child view; the view itself stays.
void removeAllSubView(QWidget* view);

// All four corners rounded by `radius`, cutting what the layer draws.
void bevelWithRadius(QWidget* view, double radius);
// Only the corners of `corners` (corner-mask bits) rounded.
void bevelWithRadius(QWidget* view, double radius, int corners);
void bevelTopLeftAndTopRightWithRadius(QWidget* view, double radius);
// Each corner rounded by its own radius (absent: square), through a shape
// made from the view's size now; it does not follow later changes of size.
void bevelWithRadii(QWidget* view, const std::map<MaskCorner, double>& radiuses);
// Background, corner radius (cutting), border colour and width, in one call.
void setupWithBorder(QWidget* view, double radius, const QColor& backgroundColor, const QColor& borderColor,
                     double borderWidth);

// An endless spin about the view's centre, one turn per `durationTime`
// seconds: clockwise on screen when `clockwise`. Starting again replaces it.
void startRotateZAnimtion(QWidget* view, bool clockwise = true, double durationTime = 3.0);
void stopRotateZAnimation(QWidget* view);
// An endless rocking tilt about the horizontal axis, from 0 to pi/16 and
// back, one sweep per `durationTime` seconds, seen in perspective (m34 =
// 1/300, which stays after stopping).
void startRotateXAnimtion(QWidget* view, bool clockwise = true, double durationTime = 3.0);
void stopRotateXAnimation(QWidget* view);

inline constexpr const char* kRotateZAnimation = "rotateZAnimation";
inline constexpr const char* kRotateXAnimation = "rotateXAnimation";
