// SpeedTestDataBgView: the background panel of one result cell of the
// speed-test page: its layer is filled with hasDataBgColor while the cell
// holds a measured value, noDataBgColor otherwise. Every write repaints.
//
// Threads: main thread only.
#pragma once

#include <QColor>

#include "Kit/View.h"

class SpeedTestDataBgView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr const char* kHasDataHex = "#E3EBE1";
  static constexpr const char* kNoDataHex = "#F2F4F5";

  explicit SpeedTestDataBgView(QWidget* parent = nullptr);

  bool hasData() const { return hasData_; }
  void setHasData(bool hasData);
  QColor hasDataBgColor() const { return hasDataBgColor_; }
  void setHasDataBgColor(const QColor& color);
  QColor noDataBgColor() const { return noDataBgColor_; }
  void setNoDataBgColor(const QColor& color);

  // The colour the panel shows now.
  QColor currentColor() const { return hasData_ ? hasDataBgColor_ : noDataBgColor_; }

 private:
  void refresh();

  bool hasData_ = false;
  QColor hasDataBgColor_;
  QColor noDataBgColor_;
};
