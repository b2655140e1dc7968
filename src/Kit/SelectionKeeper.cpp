#include "Kit/SelectionKeeper.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

#include <algorithm>

#include "Kit/ItemTreeModel.h"

namespace vc::kit {

namespace {
constexpr QChar kPathMark(0x1F);  // starts a row path; no key starts with it
}

SelectionKeeper::SelectionKeeper(QAbstractItemView* view) : QObject(view), view_(view) {}

void SelectionKeeper::attach() {
  for (const auto& c : connections_) disconnect(c);
  connections_.clear();
  model_ = view_->model();
  selectionModel_ = view_->selectionModel();
  if (model_) {
    connections_ << connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &SelectionKeeper::remember);
    connections_ << connect(model_, &QAbstractItemModel::modelReset, this, &SelectionKeeper::restore);
  }
  if (selectionModel_) {
    connections_ << connect(selectionModel_, &QItemSelectionModel::selectionChanged, this,
                            &SelectionKeeper::selectionMoved);
  }
  last_ = selected();
}

QString SelectionKeeper::identity(const QModelIndex& index) {
  QString key = index.data(ItemRole::Key).toString();
  if (!key.isEmpty()) return key;
  QString path;
  for (QModelIndex i = index; i.isValid(); i = i.parent()) path.prepend(QLatin1Char('/') + QString::number(i.row()));
  return kPathMark + path;
}

QModelIndex SelectionKeeper::find(const QAbstractItemModel* model, const QString& identity) {
  if (!model || identity.isEmpty()) return {};
  if (identity.front() == kPathMark) {
    QModelIndex at;
    const QStringList rows = identity.mid(1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& row : rows) {
      at = model->index(row.toInt(), 0, at);
      if (!at.isValid()) return {};
    }
    return at;
  }
  if (auto* tree = qobject_cast<const ItemTreeModel*>(model)) return tree->indexOfKey(identity);
  QModelIndexList found = model->match(model->index(0, 0), ItemRole::Key, identity, 1,
                                       Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? QModelIndex() : found.front();
}

QStringList SelectionKeeper::selected() const {
  QStringList ids;
  if (!selectionModel_) return ids;
  QModelIndexList rows = selectionModel_->selectedIndexes();
  std::sort(rows.begin(), rows.end());
  for (const QModelIndex& i : rows) {
    if (i.column() == 0) ids << identity(i);
  }
  return ids;
}

void SelectionKeeper::remember() { kept_ = selected(); }

void SelectionKeeper::restore() {
  if (!selectionModel_ || !model_) return;
  restoring_ = true;
  QItemSelection again;
  QModelIndex current;
  for (const QString& id : std::as_const(kept_)) {
    QModelIndex i = find(model_, id);
    if (!i.isValid()) continue;
    again.select(i, i);
    current = i;
  }
  if (!again.isEmpty()) {
    selectionModel_->select(again, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectionModel_->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  }
  kept_.clear();
  restoring_ = false;
  selectionMoved();
}

void SelectionKeeper::selectionMoved() {
  if (restoring_) return;
  QStringList now = selected();
  if (now == last_) return;
  last_ = now;
  emit changed();
}

bool isSecondaryMouseEvent(const QMouseEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return event->button() != Qt::LeftButton;
    case QEvent::MouseMove:
      return event->buttons() != Qt::NoButton && !(event->buttons() & Qt::LeftButton);
    default:
      return false;
  }
}

}  // namespace vc::kit
