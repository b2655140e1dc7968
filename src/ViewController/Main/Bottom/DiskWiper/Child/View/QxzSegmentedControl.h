// QxzSegmentedControl: a row of equal segments of which one is selected, in
// a frame with rounded corners; a click selects a segment and sends
// segmentChanged. Labels are centred; the selected segment is filled blue
// with a white label.
//
// Threads: main thread only.
#pragma once

#include <QStringList>

#include "Kit/View.h"

class QxzSegmentedControl : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kHeight = 28;
  static constexpr int kPadding = 16;  // each side of the widest label
  static constexpr double kRadius = 8;

  explicit QxzSegmentedControl(QWidget* parent = nullptr);

  void setLabels(const QStringList& labels);
  QStringList labels() const { return labels_; }
  int selectedSegment() const { return selected_; }
  // Selects without sending segmentChanged.
  void setSelectedSegment(int segment);
  QSize sizeHint() const override;
  // The segment under x, or -1.
  int segmentAt(int x) const;

 signals:
  void segmentChanged(int segment);

 protected:
  void draw(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QStringList labels_;
  int selected_ = 0;
};
