// QxzTableView: a list table whose up and down arrow keys do nothing, so
// only the mouse moves its selection; every other key (Page Down, Home, ...)
// keeps its usual effect. Used by list views such as the drop-down list.
//
// Threads: main thread only.
#pragma once

#include "Kit/ListView.h"

class QxzTableView : public vc::kit::ListView {
  Q_OBJECT
 public:
  explicit QxzTableView(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
