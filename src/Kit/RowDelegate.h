// RowDelegate: draws the rows of the Kit's item views, standing in for the
// row and cell views the platform asks its delegate for. Each kind of item
// (ItemRole::Kind) has a painter; a kind without one is drawn by Qt's
// styled delegate. A row is as high as its ItemRole::Height, else the
// delegate's default height.
//
// Painters read the owner's record through ItemRole::Value as a typed value
// (index.data(ItemRole::Value).value<T>()), never by parsing the text shown.
//
// Threads: main thread only.
#pragma once

#include <QModelIndex>
#include <QPainter>
#include <QStyledItemDelegate>

#include <functional>
#include <map>

namespace vc::kit {

struct RowState {
  bool selected = false;
  bool hovered = false;   // the pointer is over the row
  bool focused = false;   // the view has the keyboard focus
  bool enabled = true;
};

struct RowContext {
  QRect rect;
  QModelIndex index;
  RowState state;
  const QWidget* view = nullptr;
};

class RowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using Painter = std::function<void(QPainter&, const RowContext&)>;

  explicit RowDelegate(QObject* parent = nullptr);

  void setPainter(int kind, Painter painter);
  int defaultHeight() const { return defaultHeight_; }
  void setDefaultHeight(int height) { defaultHeight_ = height; }

  static RowState stateOf(const QStyleOptionViewItem& option);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  std::map<int, Painter> painters_;
  int defaultHeight_ = 24;
};

}  // namespace vc::kit
