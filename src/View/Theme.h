// Theme: the colours of the common controls by role, each holding the hex
// value of the design (most through the shared colour constants).
// The platform's named colours the controls start from are here too.
//
// Threads: main thread (made on first use).
#pragma once

#include <QColor>

struct Theme {
  // The platform's named colours.
  QColor clear{0, 0, 0, 0};
  QColor white{0xFF, 0xFF, 0xFF};
  QColor black{0x00, 0x00, 0x00};
  QColor red{0xFF, 0x00, 0x00};
  QColor gray{0x7F, 0x7F, 0x7F};       // half white
  QColor lightGray{0xAA, 0xAA, 0xAA};  // two thirds white

  // Text.
  QColor primaryText;    // blackColorHex
  QColor secondaryText;  // grayColorHex
  QColor tileNameText;   // the name on a storage tile

  // The primary filled button.
  QColor primaryFill;
  QColor primaryFillHover;
  QColor primaryFillPressed;
  QColor primaryFillDisabled;

  // The secondary outlined button.
  QColor outlinedFill;
  QColor outlinedFillHover;
  QColor outlinedFillPressed;
  QColor outlinedTextDisabled;
  QColor outlinedBorder;  // black at 0.2

  // The underlined link button.
  QColor linkText;
  QColor linkTextHighlighted;

  // Rows and lists.
  QColor rowHover;          // a function entrance row under the pointer
  QColor listBorder;        // the drop-down list's panel outline
  QColor listHighlight;     // a hovered or selected drop-down row
  QColor listShadow;        // at listShadowOpacity
  double listShadowOpacity = 0.1;

  // Progress bars.
  QColor progressTrack;
  QColor progressBar;
  QColor formatProgressTrack;
  QColor formatProgressBar;

  // Overlays and panels.
  QColor taskStopOverlay;
  QColor convertOverlay;
  QColor diskInfoPanel;

  static const Theme& standard();
};
