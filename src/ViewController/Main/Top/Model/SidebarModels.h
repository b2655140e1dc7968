// The sidebar's node kinds: HeaderModel (a category title such as External,
// or one disk), RowModel (one volume under a disk) and RightMenuModel (one
// item of the right-click menu). Nodes are shared objects without an
// equality of their own: two nodes are the same only when they are the same
// object, and every fill of the sidebar makes new ones. A node keeps its
// device record alive; nothing points back from a record to a node.
//
// Threads: a tree is built on one thread and then only read.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "Shared/SharedEnums.h"
#include "LogicalLayer/UIDiskEntry.h"

enum class HeaderType { category, header };

// "category" or "header" (case matters); anything else gives none.
std::optional<HeaderType> headerTypeFromRaw(const QString& raw);
QString rawValue(HeaderType type);

struct RowModel {
  RowModel(QString rowName, QString iconImage, std::shared_ptr<const UIVolumeEntry> volumeEntry)
      : rowName(std::move(rowName)), iconImage(std::move(iconImage)), volumeEntry(std::move(volumeEntry)) {}

  QString rowName;
  QString iconImage;
  std::shared_ptr<const UIVolumeEntry> volumeEntry;  // never null
  bool hasChildren = false;
};

struct HeaderModel {
  HeaderModel(QString iconImage, QString headerName, HeaderType headerType,
              std::shared_ptr<const UIDiskEntry> diskEntry, std::vector<std::shared_ptr<RowModel>> children)
      : iconImage(std::move(iconImage)),
        headerName(std::move(headerName)),
        headerType(headerType),
        diskEntry(std::move(diskEntry)),
        children(std::move(children)) {}

  QString iconImage;
  QString headerName;
  bool isLeaf = false;
  HeaderType headerType = HeaderType::header;
  // The disk of a disk node; for a category node the first disk of its group.
  std::shared_ptr<const UIDiskEntry> diskEntry;  // never null
  std::vector<std::shared_ptr<RowModel>> children;  // always empty for a category
};

using HeaderModelPtr = std::shared_ptr<HeaderModel>;
using RowModelPtr = std::shared_ptr<RowModel>;
// A sidebar node the menu was built for: a disk or a volume.
using SidebarItem = std::variant<HeaderModelPtr, RowModelPtr>;

struct RightMenuModel {
  RightMenuModel(QString menuItemName, SidebarItem diskItem, SideBarRightClickMenuActionType actionType)
      : menuItemName(std::move(menuItemName)), diskItem(std::move(diskItem)), actionType(actionType) {}

  QString menuItemName;
  SidebarItem diskItem;
  SideBarRightClickMenuActionType actionType = SideBarRightClickMenuActionType::none;
  // False while a running task uses the item's disk: shown dimmed, not chosen.
  bool enabled = true;
};
