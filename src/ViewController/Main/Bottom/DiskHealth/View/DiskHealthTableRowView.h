// DiskHealthTableRowView: one row of the SMART attribute table - a round
// dot in the colour of the attribute's state, then the ID in hexadecimal,
// the name ("--" without one), the current value and the threshold, all in
// the state's text colour. The columns are shared with the header
// (columnRect). Filling a row again overwrites dot, colours and texts.
//
// Threads: main thread only.
#pragma once

#include <QColor>
#include <QRect>

#include "FuncLayer/LibDiskHealth/DiskHealthAttributeThresholdEntry.h"
#include "Kit/ImageView.h"
#include "Kit/View.h"

class CanTruncatedTextField;

class DiskHealthTableRowView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kHeight = 30;
  static constexpr int kDotSide = 10;
  static constexpr const char* greenHex = "#10A91D";
  static constexpr const char* yellowHex1 = "#F59B00";
  static constexpr const char* yellowHex2 = "#FC8C08";
  static constexpr const char* redHex = "#F81E39";

  explicit DiskHealthTableRowView(QWidget* parent = nullptr);

  // Column `column` (0 state .. 4 threshold) of a row `width` wide.
  static QRect columnRect(int column, int width, int height);
  // "%X", with a "0" before a value below 16.
  static QString intToHex(int32_t value);

  vc::kit::ImageView* iconImageView() const { return iconImageView_; }
  CanTruncatedTextField* idLabel() const { return idLabel_; }
  CanTruncatedTextField* attributeLabel() const { return attributeLabel_; }
  CanTruncatedTextField* currentLabel() const { return currentLabel_; }
  CanTruncatedTextField* thresholdLabel() const { return thresholdLabel_; }
  // The dot's colour now.
  QColor dotColor() const { return dotColor_; }

  void setDiskHealthData(const DiskHealthAttributeThresholdEntry& entry);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutCells();

  QColor greenColor_, yellowColor1_, yellowColor2_, redColor_, blackColor_;
  QColor dotColor_;
  vc::kit::ImageView* iconImageView_;
  CanTruncatedTextField* idLabel_;
  CanTruncatedTextField* attributeLabel_;
  CanTruncatedTextField* currentLabel_;
  CanTruncatedTextField* thresholdLabel_;
};
