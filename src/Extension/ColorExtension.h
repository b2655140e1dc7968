// Colours from hexadecimal colour texts and 0-255 components.
//
// A HexColor keeps the components as read (0-1 each, but an eight-digit
// text reads its last four digits as blue and gives more than 1); a QColor
// is made only where a colour is drawn, and only then are the components
// limited to 0-1.
//
// Threads: any thread.
#pragma once

#include <QColor>
#include <QString>

struct HexColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  QColor toColor() const;  // components limited to 0-1
  operator QColor() const { return toColor(); }
};

// The colour of a text of hexadecimal digits: white space at either end and
// a leading "0X" then "#" (any case) are dropped, the rest is padded with "0"
// on the right to six characters; red is characters 1-2, green 3-4, blue
// 5 to the end, each read as its leading hexadecimal digits (none: 0), over
// 255. `alpha` is taken as given.
HexColor colorWithHex(const QString& text, double alpha = 1.0);
HexColor RGB(double red, double green, double blue);
HexColor RGBA(double red, double green, double blue, double alpha);
// Red, green and blue each drawn uniformly from 0 to 1; alpha 1.
QColor randomColor();
