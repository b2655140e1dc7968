// QxzCollectionView: a grid of items whose arrow keys do not move the
// selection (the four plain moves; with Shift they still extend it, as the
// platform sends those as other commands). The mouse selects as usual.
//
// Threads: main thread only.
#pragma once

#include "Kit/ListView.h"

class QxzCollectionView : public vc::kit::ListView {
  Q_OBJECT
 public:
  explicit QxzCollectionView(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
