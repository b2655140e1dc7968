// DialogLook: what the dialogs share in their look - label set-up, text
// colours from the shared colour texts, and the two standard buttons as
// the dialogs style them.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

class BorderButton;
class HighLightButton;
class UnderlinedButton;

namespace DialogLook {

QColor color(const char* hex, double alpha = 1.0);
void setTextColor(QWidget* widget, const QColor& color);
// A plain-text label in `font` and `textColor`.
QLabel* label(QWidget* parent, const QFont& font, const QColor& textColor, Qt::Alignment alignment);
// A white view background.
void whiteBackground(QWidget* view);

// The blue filled button of the dialogs: white title in `font`, the four
// blue fills, corners of 8, no focus ring, enabled.
HighLightButton* primaryButton(QWidget* parent, const QFont& font, const QString& title);
// The outlined button beside it: dark title, white fill with the light
// hover and press fills, black border at 0.2, 1 wide, corners of 8.
BorderButton* secondaryButton(QWidget* parent, const QFont& font, const QString& title);

// The size a link needs to show its title on one line (the title wraps
// where its bounds are a hair too narrow).
QSize linkSize(const UnderlinedButton* link);

}  // namespace DialogLook
