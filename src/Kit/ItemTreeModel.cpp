/*
 * Keeps a tree of heap nodes and answers Qt's model calls from it. setItems() converts the nested
 * items into nodes once; after that the tree is only read. An index carries its node's pointer, so
 * node() and indexOf() translate between the two, with the hidden root standing for the invalid
 * index. The other methods build on this pair.
 */
#include "Kit/ItemTreeModel.h"

#include <functional>

namespace vc::kit {

// Nodes are held by unique_ptr, so growing a children vector does not move them, and the raw
// parent pointers and those inside indexes stay good until the next setItems().
struct ItemTreeModel::Node {
  Item item;  // its children live in `children`, not in item.children
  const Node* parent = nullptr;
  int row = 0;
  std::vector<std::unique_ptr<Node>> children;

  static std::unique_ptr<Node> make(Item item, const Node* parent, int row) {
    auto node = std::make_unique<Node>();
    // Taken out before the item itself is moved, so the stored item carries no second copy of its
    // subtree.
    std::vector<Item> kids = std::move(item.children);
    item.children.clear();
    node->item = std::move(item);
    node->parent = parent;
    node->row = row;
    for (std::size_t i = 0; i < kids.size(); ++i) {
      node->children.push_back(make(std::move(kids[i]), node.get(), int(i)));
    }
    return node;
  }
};

// An empty root from the start lets the model answer with zero rows before the first setItems().
ItemTreeModel::ItemTreeModel(QObject* parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {}

ItemTreeModel::~ItemTreeModel() = default;

void ItemTreeModel::setItems(std::vector<Item> items) {
  beginResetModel();
  Item top;
  top.children = std::move(items);
  // The assignment destroys the old tree, so Item pointers taken earlier die here. It must stay
  // between the begin and end calls, which tell views to drop their indexes.
  root_ = Node::make(std::move(top), nullptr, 0);
  endResetModel();
}

const ItemTreeModel::Node* ItemTreeModel::node(const QModelIndex& index) const {
  // The root is also the answer for a foreign index; item() makes the same test first, because it
  // has to return null there and not the root's item.
  if (!index.isValid() || index.model() != this) return root_.get();
  return static_cast<const Node*>(index.internalPointer());
}

QModelIndex ItemTreeModel::indexOf(const Node* n) const {
  // Qt names the root by an invalid index, so the root must not get one of its own.
  if (!n || n == root_.get()) return {};
  return createIndex(n->row, 0, const_cast<Node*>(n));
}

const Item* ItemTreeModel::item(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  return &node(index)->item;
}

// Searches depth first, a parent before its children, so the first match wins if a key occurs
// twice. The walk may visit the whole tree.
QModelIndex ItemTreeModel::indexOfKey(const QString& key) const {
  std::function<const Node*(const Node*)> find = [&](const Node* n) -> const Node* {
    for (const auto& child : n->children) {
      if (child->item.key == key) return child.get();
      if (const Node* found = find(child.get())) return found;
    }
    return nullptr;
  };
  return indexOf(find(root_.get()));
}

QModelIndex ItemTreeModel::index(int row, int column, const QModelIndex& parent) const {
  // Only column 0 has children, as is the custom for Qt tree models; rowCount() keeps the same
  // rule.
  if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0)) return {};
  const Node* p = node(parent);
  if (row >= int(p->children.size())) return {};
  return indexOf(p->children[std::size_t(row)].get());
}

QModelIndex ItemTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  // A top-level item's parent is the hidden root, which indexOf() turns into the invalid index
  // that Qt expects.
  return indexOf(node(child)->parent);
}

int ItemTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return int(node(parent)->children.size());
}

int ItemTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant ItemTreeModel::data(const QModelIndex& index, int role) const {
  const Item* it = item(index);
  if (!it) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return it->title;
    case ItemRole::Key:
      return it->key;
    case ItemRole::Value:
      return it->value;
    case ItemRole::Kind:
      return it->kind;
    case ItemRole::Height:
      return it->height;
    case ItemRole::Selectable:
      return it->selectable;
    default:
      return {};
  }
}

Qt::ItemFlags ItemTreeModel::flags(const QModelIndex& index) const {
  const Item* it = item(index);
  if (!it) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (it->selectable) f |= Qt::ItemIsSelectable;
  // Tells views not to look for children below a leaf. This holds between resets because nodes
  // gain no children after they are built.
  if (node(index)->children.empty()) f |= Qt::ItemNeverHasChildren;
  return f;
}

QHash<int, QByteArray> ItemTreeModel::roleNames() const {
  // Starts from the base names so that Qt's standard roles keep theirs.
  QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
  names.insert(ItemRole::Key, "key");
  names.insert(ItemRole::Value, "value");
  names.insert(ItemRole::Kind, "kind");
  names.insert(ItemRole::Height, "height");
  names.insert(ItemRole::Selectable, "selectable");
  return names;
}

}  // namespace vc::kit
