/*
 * Stores the latest disk list with external disks in front. Both entry points replace the whole
 * list and ignore an absent one; they differ in that a device change may also be announced.
 */
#include "App/ListHolders.h"

#include <algorithm>

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Platform/NotificationCenter.h"
#include "Tools/ConsoleLog.h"

PlainDiskListHolder::PlainDiskListHolder(vc::NotificationCenter& center, Defaults& defaults)
    : center_(center), defaults_(defaults) {}

DiskListHolder::DiskList PlainDiskListHolder::externalFirst(const DiskList& list) {
  DiskList sorted = list;
  // Stable, so each group keeps its order: internal A, external B, internal C, external D becomes
  // B, D, A, C.
  std::stable_partition(sorted.begin(), sorted.end(), [](const UIDiskEntry& d) { return d.isExternal; });
  return sorted;
}

void PlainDiskListHolder::getSidebarAllDiskData(const std::optional<DiskList>& list) {
  if (!list) {
    ConsoleLog::info(QStringLiteral("Invalid type"));
    return;
  }
  list_ = externalFirst(*list);
}

void PlainDiskListHolder::updateSidebarData(const std::optional<DiskList>& list) {
  if (!list) {
    ConsoleLog::info(QStringLiteral("Invalid type"));
    return;
  }
  list_ = externalFirst(*list);
  // During a task the list is still replaced, only the notice is left out, so latestDiskList() may
  // be newer than what the screens show.
  if (!defaults_.get(DefaultsKeys::isTasking)) center_.post(NotificationName::diskChanged);
}
