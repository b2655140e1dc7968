// DiskHealthTableHeaderView: the strip of the five column titles above the
// SMART attribute table (state, ID, attribute, current, threshold). The
// owner applies the look again after a language change.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include <array>

#include "Kit/View.h"

class DiskHealthTableHeaderView : public vc::kit::View {
  Q_OBJECT
 public:
  static constexpr int kHeight = 28;

  explicit DiskHealthTableHeaderView(QWidget* parent = nullptr);

  QLabel* label(int column) const { return labels_[size_t(column)]; }
  // The titles (in the interface language) and their look.
  void applyLook();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::array<QLabel*, 5> labels_;
};
