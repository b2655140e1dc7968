#include "ViewController/Main/Top/Model/RightMenuRules.h"

#include "Extension/Localize.h"

namespace {

using Action = SideBarRightClickMenuActionType;

const char* textOf(Action a) {
  switch (a) {
    case Action::open: return "Open";
    case Action::eject: return "Eject";
    case Action::mount: return "Mount";
    case Action::umount: return "Unmount";
    case Action::rename: return "Rename";
    case Action::format: return "Format";
    case Action::none: break;
  }
  return "";
}

std::vector<RightMenuModel> items(const SidebarItem& node, std::initializer_list<Action> actions) {
  std::vector<RightMenuModel> list;
  for (Action a : actions) list.emplace_back(localize(textOf(a)), node, a);
  return list;
}

}  // namespace

std::vector<RightMenuModel> headerRightMenuItemArray(const HeaderModelPtr& header) {
  if (!header || !header->diskEntry || !header->diskEntry->isExternal) return {};
  return items(header, {Action::eject});
}

std::vector<RightMenuModel> rowRightMenuItemArray(const RowModelPtr& row) {
  if (!row || !row->volumeEntry) return {};
  const UIVolumeEntry& v = *row->volumeEntry;
  const bool mounted = !v.mountPoint.value_or("").empty();
  const bool system = v.isOsPartition;
  const QString fs = QString::fromStdString(v.filesystemName.value_or("")).toLower();
  const bool ntfs = fs.contains(QLatin1String("ntfs"));
  const bool bitLocker = fs.contains(QLatin1String("bitlocker"));
  const bool unidentified = fs.contains(QLatin1String("unknown"));

  if (!v.isExternal) {
    if (mounted && system) return items(row, {Action::open, Action::rename});
    if (mounted && ntfs) return items(row, {Action::open});
    if (mounted) return items(row, {Action::open, Action::umount, Action::format, Action::rename});
    if (ntfs) return {};
    return items(row, {Action::mount, Action::format});
  }
  if (mounted) {
    if (ntfs || bitLocker) return items(row, {Action::open});
    if (system) return items(row, {Action::open, Action::umount, Action::rename});
    return items(row, {Action::open, Action::umount, Action::rename, Action::format});
  }
  if (ntfs || bitLocker) return {};
  if (unidentified) return items(row, {Action::format});
  return items(row, {Action::mount, Action::format});
}
