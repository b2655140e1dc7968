// CloneLook: the small styling steps the clone screens share.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QFont>

#include <QImage>

#include <initializer_list>

class QLabel;
class QWidget;
class StaticTextView;
class HighLightButton;
class CustomProgressView;

namespace CloneLook {

QColor hex(const char* hex);
// Font and text colour of a label.
void styleLabel(QLabel* label, const QFont& font, const char* colorHex);
// Font, text colour and alignment of a read-only text view, on a clear ground.
void styleText(StaticTextView* view, const QFont& font, const char* colorHex, Qt::Alignment alignment);
// The blue filled button of the clone screens: white titles, the blue fills,
// corners of radius 8, `font`, `title`; enabled.
void stylePrimary(HighLightButton* button, const QFont& font, const QString& title);
// The task screens' progress bar: blue on a pale track, 6 high, corners of radius 3.
void styleProgress(CustomProgressView* view);
// A white view with no layer of its own.
void whiteGround(QWidget* view);
// A round sign: `mark` ("i", "!") in white on a disc of `colorHex`.
QImage sign(const char* colorHex, QChar mark);
// The row of step names under a screen's title ("Select Disk › Perform
// Cloning › Done"), each as wide as its text, from `x` at `y`.
void layoutStepRow(std::initializer_list<QLabel*> labels, int x, int y);

}  // namespace CloneLook
