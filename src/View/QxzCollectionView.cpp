#include "View/QxzCollectionView.h"

#include <QKeyEvent>

QxzCollectionView::QxzCollectionView(QWidget* parent) : vc::kit::ListView(parent) {
  setViewMode(IconMode);
  setFlow(LeftToRight);
  setWrapping(true);
  setResizeMode(Adjust);
  setMovement(Static);
}

void QxzCollectionView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (!(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  vc::kit::ListView::keyPressEvent(event);
}
