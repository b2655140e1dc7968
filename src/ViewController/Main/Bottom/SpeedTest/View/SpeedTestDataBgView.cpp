/*
 * Fills a panel with one of two colours chosen by a flag; each setter stores its value, then calls
 * refresh to apply the current choice.
 */
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestDataBgView.h"

#include "Extension/ColorExtension.h"
#include "Extension/ViewExtension.h"

SpeedTestDataBgView::SpeedTestDataBgView(QWidget* parent)
    : vc::kit::View(parent), hasDataBgColor_(colorWithHex(kHasDataHex)), noDataBgColor_(colorWithHex(kNoDataHex)) {
  // hasData_ starts false, so a new panel shows the no-data colour.
  refresh();
}

void SpeedTestDataBgView::setHasData(bool hasData) {
  hasData_ = hasData;
  refresh();
}

void SpeedTestDataBgView::setHasDataBgColor(const QColor& color) {
  hasDataBgColor_ = color;
  refresh();
}

void SpeedTestDataBgView::setNoDataBgColor(const QColor& color) {
  noDataBgColor_ = color;
  refresh();
}

// The layer carries the colour, so the panel's rounded corners cut it.
void SpeedTestDataBgView::refresh() {
  setBackGroundColor(this, currentColor());
  update();
}
