// TextHelper, TextViewHelper, TextFieldHelper: the sizes controls give their
// texts, measured on the same text layout the controls draw with, in whole
// points (rounded up).
//
// Threads: main thread (the text layout needs the application's fonts).
#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

class TextHelper {
 public:
  // The natural width of a one-line text: no wrapping, no kerning of ours.
  static double widthOfString(const QString& string, const QFont& font);
};

class TextViewHelper {
 public:
  // The small margin a text container keeps at each end of a line.
  static constexpr double kLineFragmentPadding = 5;

  // The height of `text` wrapped in a text view of `width` whose text
  // container inset is `textContainerInset`: the inset's width is taken off
  // the width once, and its height added once.
  static double calculateTextViewHeight(QSizeF textContainerInset, const QString& text, const QFont& font,
                                        double width);
};

class TextFieldHelper {
 public:
  // The same without a text view: a container exactly `width` wide, no inset.
  static double calculateTextFieldHeight(const QString& text, const QFont& font, double width);
};

// The height of the wrapped text in a container of `containerWidth` (shared
// by both helpers; exposed for the controls that lay out the same way).
double wrappedTextHeight(const QString& text, const QFont& font, double containerWidth);
