#include "View/QxzTableView.h"

#include <QKeyEvent>

QxzTableView::QxzTableView(QWidget* parent) : vc::kit::ListView(parent) {}

void QxzTableView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    event->accept();  // dropped: neither handled nor passed on
    return;
  }
  vc::kit::ListView::keyPressEvent(event);
}
