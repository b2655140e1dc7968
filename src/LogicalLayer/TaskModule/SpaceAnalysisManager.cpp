/*
 * Looks tasks up by id and turns items of their finished trees into records. Operations on a task
 * copy its shared pointer out of the map under the lock and call it after the lock is gone, which
 * also keeps it alive if another thread releases it. Queries hold the tree in the same way, so a
 * stop during a query cannot free the items being read.
 */
#include "LogicalLayer/TaskModule/SpaceAnalysisManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

// Issues the item's handle as a side effect; asking again for the same item gives the same index.
// isH is worked out last because it reads the path and name stored just before.
UiItem record(const ScanTree& tree, const BaseItem& item, std::string path) {
  UiItem out;
  out.index = tree.handleOf(item);
  out.type = item.type;
  out.size = item.size;
  out.count = item.isFolder() ? static_cast<const DirItem&>(item).count : 0;
  out.name = item.name;
  out.path = std::move(path);
  out.isH = SpaceAnalysisManager::isHiddenItemForPath(out.path, out.name);
  return out;
}

const std::vector<ItemPtr>* listedOf(const BaseItem& item) {
  return item.isFolder() ? &static_cast<const DirItem&>(item).children : nullptr;
}

}  // namespace

int32_t isFileHidden(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return -1;
  return 0;
}

SpaceAnalysisManager::SpaceAnalysisManager(TaskFactory factory) : factory_(std::move(factory)) {
  if (!factory_) factory_ = [] { return std::make_shared<SpaceAnalysis>(); };
}

uint64_t SpaceAnalysisManager::createScanTask() {
  std::shared_ptr<SpaceAnalysis> made = factory_();
  const uint64_t id = made->GetTaskId();
  std::lock_guard lock(m_);
  dictTaskId[id] = std::move(made);
  dictCollect[id] = std::make_shared<SpaceAnalysisInfo>();
  return id;
}

std::shared_ptr<SpaceAnalysis> SpaceAnalysisManager::task(uint64_t taskId) const {
  std::lock_guard lock(m_);
  auto it = dictTaskId.find(taskId);
  return it == dictTaskId.end() ? nullptr : it->second;
}

void SpaceAnalysisManager::setTaskCallback(uint64_t taskId, ITask::UiCallback2 callback) {
  if (auto t = task(taskId)) t->SetUiCallback2(std::move(callback));
}

bool SpaceAnalysisManager::addTaskParameter(uint64_t taskId, const std::string& mountPoint,
                                            int64_t* errCode) {
  auto t = task(taskId);
  return t && t->addParameters(mountPoint, errCode);
}

bool SpaceAnalysisManager::startScanById(uint64_t taskId) {
  auto t = task(taskId);
  if (!t) return false;
  // Registered before Execute, so the scan is already held when its thread begins.
  started_.add(t);
  return t->Execute();
}

void SpaceAnalysisManager::stopTaskById(uint64_t taskId) {
  if (auto t = task(taskId)) t->Stop();
}

void SpaceAnalysisManager::stopAll() {
  // Released scans that still run are found through started_, tasks not yet started through the
  // map; the latter remember the request and stop once started. A task found in both is asked
  // twice, which changes nothing.
  std::vector<std::shared_ptr<SpaceAnalysis>> tasks = started_.running();
  {
    std::lock_guard lock(m_);
    for (const auto& [id, t] : dictTaskId) tasks.push_back(t);
  }
  for (const auto& t : tasks) t->StopScanning();
}

bool SpaceAnalysisManager::waitUntilAllEnded(std::chrono::milliseconds timeout) const {
  return started_.waitUntilAllEnded(timeout);
}

void SpaceAnalysisManager::waitForAll() { started_.waitForAll(); }

void SpaceAnalysisManager::releaseTaskById(uint64_t taskId) {
  std::shared_ptr<SpaceAnalysis> released;  // may be the last owner: let go outside the lock
  std::lock_guard lock(m_);
  auto it = dictTaskId.find(taskId);
  if (it == dictTaskId.end()) return;
  released = std::move(it->second);
  dictTaskId.erase(it);
}

std::optional<UiItem> SpaceAnalysisManager::getDirInfoById(uint64_t taskId, uint32_t type,
                                                           uint64_t index, uint32_t pos) const {
  auto t = task(taskId);
  std::shared_ptr<const ScanTree> tree = t ? t->tree() : nullptr;
  if (!tree) return std::nullopt;
  const BaseItem* item = nullptr;
  if (type == kQueryRoot) {
    item = &tree->root();
  } else if (type == kQueryItem || type == kQueryAncestor) {
    item = tree->find(index);
    // pos 0 gives the item itself and pos 1 its parent; the root's parent is null, so a longer
    // walk ends the loop with no item.
    for (uint32_t step = 0; type == kQueryAncestor && item && step < pos; ++step) item = item->parent;
  }
  if (!item) return std::nullopt;
  return toUiItem(*tree, *item);
}

std::shared_ptr<SpaceAnalysisInfo> SpaceAnalysisManager::getSpaceAnalysisInfoById(uint64_t taskId) const {
  std::lock_guard lock(m_);
  auto it = dictCollect.find(taskId);
  return it == dictCollect.end() ? nullptr : it->second;
}

// arraySize sums only the listed entries, so it can be below size once a folder was cut: listed
// entries of 40 and 25 give 65 even if the folder holds 80. On the first two levels files get an
// empty subItem list too; third-level records are not given one.
UiItem SpaceAnalysisManager::toUiItem(const ScanTree& tree, const BaseItem& item) {
  UiItem top = record(tree, item, tree.pathOf(item));
  top.subItem.emplace();
  if (const auto* listed = listedOf(item)) {
    for (const ItemPtr& child : *listed) {
      UiItem mid = record(tree, *child, BaseItem::childPath(top.path, child->name, child->fromListing));
      mid.subItem.emplace();
      if (const auto* grand = listedOf(*child)) {
        for (const ItemPtr& g : *grand) {
          UiItem low = record(tree, *g, BaseItem::childPath(mid.path, g->name, g->fromListing));
          mid.arraySize += low.size;
          mid.subItem->push_back(std::move(low));
        }
      }
      top.arraySize += mid.size;
      top.subItem->push_back(std::move(mid));
    }
  }
  return top;
}

bool SpaceAnalysisManager::isHiddenItemForPath(const std::string& path, const std::string& name) {
  if (!name.empty() && name.front() == '.') return true;
  const int32_t flag = isFileHidden(path.c_str());
  // A status that cannot be read, as for a broken link, counts as not hidden.
  return flag != 0 && flag != -1;
}
