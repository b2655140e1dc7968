/*
 * Fills one Theme from hex strings, partly shared constants and partly values written here, and
 * hands out the same constant instance to every caller. The colours with defaults in the struct
 * are kept as they are.
 */
#include "View/Theme.h"

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"

namespace {

QColor hex(const char* text, double alpha = 1.0) { return colorWithHex(QLatin1String(text), alpha); }

Theme make() {
  using namespace AppConstants;
  Theme t;
  t.primaryText = hex(blackColorHex);
  t.secondaryText = hex(grayColorHex);
  t.tileNameText = hex("#090A0A");
  t.primaryFill = hex(normalBlueBgHex);
  t.primaryFillHover = hex(hoverBlueBgHex);
  t.primaryFillPressed = hex(pressBlueBgHex);
  t.primaryFillDisabled = hex(dissableBlueBgHex);
  t.outlinedFill = hex(whiteBgHex);
  t.outlinedFillHover = hex(borderButtonHoverBgHex);
  t.outlinedFillPressed = hex(borderButtonPressBgHex);
  t.outlinedTextDisabled = hex(borderButtonDisableTextColorHex);
  t.outlinedBorder = hex(blackBgHex, 0.2);
  t.linkText = hex("#057AFF");
  t.linkTextHighlighted = hex("#195FD8");
  t.rowHover = hex(hoverClickViewNormalBgHex);
  t.listBorder = hex("#DDE5E6");
  t.listHighlight = hex("#F3F8FA");
  // black already has its value from the struct's initialiser. The shadow's opacity is held apart
  // in listShadowOpacity, so this colour is fully opaque.
  t.listShadow = t.black;
  t.progressTrack = hex("#E1E6E6");
  t.progressBar = hex("#057AFF");
  t.formatProgressTrack = hex("#F2F2F2");
  t.formatProgressBar = hex("#5F91C9");
  t.taskStopOverlay = hex("#B4B8BD");
  t.convertOverlay = hex("#057AFF");
  t.diskInfoPanel = hex(diskInfoBgHex);
  return t;
}

}  // namespace

const Theme& Theme::standard() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const Theme theme = make();
  return theme;
}
