// ItemTreeModel: the data source of the Kit's outline, table and collection
// views: a tree of items (a list is a tree without children), replaced as a
// whole by setItems(), which is what the platform's reloadData() does - one
// model reset.
//
// Each item carries, besides its title, what the views and their delegates
// need as typed values through the roles of ItemRole: a key that names it
// across reloads (the views keep their selection by it), the owner's own
// record (any type registered with QVariant), the kind of row that draws it,
// its row height and whether it may be selected.
//
// Threads: main thread only.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace vc::kit {

namespace ItemRole {
enum : int {
  Key = Qt::UserRole + 1,  // QString, unique in the tree
  Value,                   // the owner's record
  Kind,                    // int: which row painter draws the item
  Height,                  // int: the row's height (0: the delegate's own)
  Selectable,              // bool
};
}  // namespace ItemRole

struct Item {
  Item() = default;
  Item(QString key, QString title, QVariant value = {}, int kind = 0, int height = 0, bool selectable = true)
      : key(std::move(key)),
        title(std::move(title)),
        value(std::move(value)),
        kind(kind),
        height(height),
        selectable(selectable) {}

  QString key;
  QString title;
  QVariant value;
  int kind = 0;
  int height = 0;
  bool selectable = true;
  std::vector<Item> children;
};

class ItemTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit ItemTreeModel(QObject* parent = nullptr);
  ~ItemTreeModel() override;

  // Replaces every item: one model reset.
  void setItems(std::vector<Item> items);
  // The item behind `index`; null for the root or an index of another model.
  const Item* item(const QModelIndex& index) const;
  // The index of the item with `key`; invalid when there is none.
  QModelIndex indexOfKey(const QString& key) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  struct Node;
  const Node* node(const QModelIndex& index) const;
  QModelIndex indexOf(const Node* node) const;

  std::unique_ptr<Node> root_;
};

}  // namespace vc::kit
