// SpeedTestDataTextField: the value text of one result cell, centred
// vertically, with two looks: hasDataFont and hasDataTextColor while it
// shows a measured value (hasData), noDataFont and noDataTextColor while it
// shows a placeholder. Each write of a look property or of hasData puts the
// look of the current state in place and repaints.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QFont>

#include "Kit/TextField.h"

class SpeedTestDataTextField : public vc::kit::TextField {
  Q_OBJECT
 public:
  static constexpr const char* noDataValueTextColorHex = "#D9D9D9";

  explicit SpeedTestDataTextField(QWidget* parent = nullptr);

  bool hasData() const { return hasData_; }
  void setHasData(bool hasData);
  QFont hasDataFont() const { return hasDataFont_; }
  void setHasDataFont(const QFont& font);
  QColor hasDataTextColor() const { return hasDataTextColor_; }
  void setHasDataTextColor(const QColor& color);
  QFont noDataFont() const { return noDataFont_; }
  void setNoDataFont(const QFont& font);
  QColor noDataTextColor() const { return noDataTextColor_; }
  void setNoDataTextColor(const QColor& color);

 private:
  void applyLook();

  bool hasData_ = false;
  QFont hasDataFont_;
  QColor hasDataTextColor_;
  QFont noDataFont_;
  QColor noDataTextColor_;
};
