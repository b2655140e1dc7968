// SelectionKeeper: what the platform's item views do with their selection
// that Qt's do not. A model reset (reloadData) keeps the selected items
// selected when they are still there, found again by their ItemRole::Key
// (by their row path when the model gives no key), and the view's
// selectionDidChange is told only when the selected items really change -
// by a click or by code, not by a reload that finds the same items again.
//
// The view makes one and calls attach() whenever its model or selection
// model changes.
//
// Threads: main thread only.
#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace vc::kit {

class SelectionKeeper : public QObject {
  Q_OBJECT
 public:
  explicit SelectionKeeper(QAbstractItemView* view);

  void attach();

  // What names `index` across reloads: its key, else its row path.
  static QString identity(const QModelIndex& index);
  static QModelIndex find(const QAbstractItemModel* model, const QString& identity);
  // The identities of the selected rows, in row order.
  QStringList selected() const;

 signals:
  void changed();

 private:
  void remember();
  void restore();
  void selectionMoved();

  QAbstractItemView* view_;
  QPointer<QAbstractItemModel> model_;
  QPointer<QItemSelectionModel> selectionModel_;
  QStringList kept_;       // across a reset
  QStringList last_;       // what the view last reported
  bool restoring_ = false;
  QList<QMetaObject::Connection> connections_;
};

// True for a press, release, double click or drag of a button other than
// the left one: the platform's item views change no selection for those.
bool isSecondaryMouseEvent(const QMouseEvent* event);

}  // namespace vc::kit
