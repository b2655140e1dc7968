/*
 * Keeps two stored looks and a flag; each setter ends in applyLook(), which picks font and colour
 * by the flag and hands them to the base text field. Writing the look that is not current
 * therefore changes nothing visible until the flag flips.
 */
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestDataTextField.h"

#include <memory>

#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "View/QxzVerticalAlignedCells.h"

SpeedTestDataTextField::SpeedTestDataTextField(QWidget* parent)
    : vc::kit::TextField(parent),
      hasDataFont_(sfProBoldFont(20)),
      hasDataTextColor_(colorWithHex(noDataValueTextColorHex)),
      noDataFont_(sfProBoldFont(20)),
      noDataTextColor_(colorWithHex(noDataValueTextColorHex)) {
  setCell(std::make_unique<QxzVerticalCenterTextFieldCell>());
  // Clicks pass through to whatever lies under the value text.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Has to follow the member initialisers it reads; hasData_ starts false, so the placeholder look
  // comes first.
  applyLook();
}

void SpeedTestDataTextField::setHasData(bool hasData) {
  hasData_ = hasData;
  applyLook();
}

void SpeedTestDataTextField::setHasDataFont(const QFont& font) {
  hasDataFont_ = font;
  applyLook();
}

void SpeedTestDataTextField::setHasDataTextColor(const QColor& color) {
  hasDataTextColor_ = color;
  applyLook();
}

void SpeedTestDataTextField::setNoDataFont(const QFont& font) {
  noDataFont_ = font;
  applyLook();
}

void SpeedTestDataTextField::setNoDataTextColor(const QColor& color) {
  noDataTextColor_ = color;
  applyLook();
}

void SpeedTestDataTextField::applyLook() {
  setFont(hasData_ ? hasDataFont_ : noDataFont_);
  setTextColor(hasData_ ? hasDataTextColor_ : noDataTextColor_);
  update();
}
