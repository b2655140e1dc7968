// SpaceAnalysisManager: the space-analysis scans, each a task of its own held
// under its task id, so several windows can scan and browse at once; and the
// answers to the interface's folder queries as UiItem records.
//
// Owned by TaskModule, which forwards what it receives for a scan's id. For an
// id that names no scan every operation does nothing and gives its empty
// result (false with the error code untouched, none, 0).
//
// Threads: every operation may be called from any thread, also from a scan's
// progress callback (the interface releases a failed scan from there). The
// maps are guarded by one lock that is never held while a task is called, so
// a callback that comes back into the manager cannot deadlock it. Nothing
// here waits for a scan but the two waits, which a scan's callback must not call.
#pragma once

#include "FuncLayer/Task/ITask.h"
#include "FuncLayer/Task/StartedTasks.h"
#include "LogicalLayer/InfoLogModule/SpaceAnalysisInfo.h"
#include "LogicalLayer/LogicalLayerHeader/UiItem.h"
#include "LogicalLayer/TaskModule/SpaceAnalysis.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class SpaceAnalysisManager {
 public:
  using TaskFactory = std::function<std::shared_ptr<SpaceAnalysis>()>;

  // Query types of getDirInfoById.
  static constexpr uint32_t kQueryRoot = 0;
  static constexpr uint32_t kQueryItem = 1;
  static constexpr uint32_t kQueryAncestor = 2;

  // `factory` empty: tasks on the real file system and the global pool.
  explicit SpaceAnalysisManager(TaskFactory factory = {});

  // A new scan task and its usage-report collector; returns the task's id.
  uint64_t createScanTask();
  void setTaskCallback(uint64_t taskId, ITask::UiCallback2 callback);
  bool addTaskParameter(uint64_t taskId, const std::string& mountPoint, int64_t* errCode);
  // Starts the scan on a thread of its own.
  bool startScanById(uint64_t taskId);
  // The window's stop: stops a running scan, or lets go of a finished tree.
  void stopTaskById(uint64_t taskId);
  // Stops every running scan (also one whose task was released); finished
  // trees stay with their windows until they stop or release their own task.
  void stopAll();
  // Waits until no scan started here runs (ITask::IsRunning); false when
  // `timeout` passed first. Never from a scan's own thread or callback.
  bool waitUntilAllEnded(std::chrono::milliseconds timeout) const;
  // Waits as long as that takes; for an owner about to go.
  void waitForAll();
  // Forgets the task; a running scan goes on until it ends. The collector stays.
  void releaseTaskById(uint64_t taskId);
  // One item of a finished tree: type 0 the root, 1 the item a handle names,
  // 2 that item's ancestor `pos` steps up. None for an unknown or stale
  // handle, a walk past the root, or a tree not ready or already let go.
  std::optional<UiItem> getDirInfoById(uint64_t taskId, uint32_t type, uint64_t index, uint32_t pos) const;
  std::shared_ptr<SpaceAnalysisInfo> getSpaceAnalysisInfoById(uint64_t taskId) const;

  // The record of an item with its listed entries and theirs (three levels).
  static UiItem toUiItem(const ScanTree& tree, const BaseItem& item);
  // Hidden: the name begins with "." or the file carries the hidden flag.
  static bool isHiddenItemForPath(const std::string& path, const std::string& name);

 private:
  std::shared_ptr<SpaceAnalysis> task(uint64_t taskId) const;

  TaskFactory factory_;

  mutable std::mutex m_;  // guards both maps
  std::unordered_map<uint64_t, std::shared_ptr<SpaceAnalysis>> dictTaskId;
  std::unordered_map<uint64_t, std::shared_ptr<SpaceAnalysisInfo>> dictCollect;
  // Scans started, held until they have ended (released ones too); its own lock.
  mutable StartedTasks<SpaceAnalysis> started_;
};

// -1 when the file status of `path` (links followed) cannot be read, else the
// file's hidden flag. Linux keeps no such flag, so that is 0: a dot name is
// what hides a file there.
int32_t isFileHidden(const char* path);
