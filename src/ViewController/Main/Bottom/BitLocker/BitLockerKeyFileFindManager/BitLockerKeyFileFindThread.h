// BitLockerKeyFileFindThread: one search of the mounted volumes of external
// disks for the recovery material of a locked BitLocker volume:
//   - a key file: a name ending with one of the volume's recovery IDs and
//     ".bek" (letter case ignored);
//   - a recovery-key text: a ".txt" of at most kMaxTextBytes that reads as
//     UTF-16LE, holds one of the IDs (exactly) and a stretch shaped like a
//     recovery key (eight groups of six letters or digits joined by "-").
// Each volume root and the folders directly inside it are read, breadth
// first (every root before any folder below one); symbolic links are never
// followed, unreadable folders and files (and entries that go while the
// walk reads their folder) are passed over. The walk stops at the first hit.
//
// A started search with a list of IDs posts "bitLockerFindResult" exactly
// once, carrying its serial under "bitlockerFindResultSearch" so that the
// receiver can drop a report that is not its current search's. A hit adds
// "bitlockerFindResultRecoveryFile" (the path) and, for a text, also
// "bitlockerFindResultRecoveryKey" (the key as a vc::SecretText: never
// logged, and every copy of it, the text it was read from included, is
// wiped). A search that finds nothing or was cancelled adds neither: once
// cancel() is seen no hit is reported. The report is posted on the search
// thread.
//
// Use: setRecoveryKey(), getVolumeMoutPoint(), start() on one thread (the
// main thread); cancel() from any thread. One object runs one search. The
// thread holds the object until it ends, so the owner may let it go at any
// time; nothing waits for the thread. The thread does not hold the centre
// itself: forgetCenter() (the owner's teardown) cuts it off, after which
// nothing is posted, so a centre that goes at quit is never reached.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "LogicalLayer/UIDiskEntry.h"
#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/Pair.h"
#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/ThreadSafeQueue.h"

namespace vc {
class NotificationCenter;
}

class BitLockerKeyFileFindThread : public std::enable_shared_from_this<BitLockerKeyFileFindThread> {
 public:
  static constexpr int64_t maxDirDeep = 2;
  static constexpr uint64_t kMaxTextBytes = 4u << 20;
  static constexpr const char* bekSuffix = ".bek";
  static constexpr const char* txtSuffix = ".txt";

  // `search`: the serial its report carries.
  BitLockerKeyFileFindThread(vc::NotificationCenter& center, int64_t search);

  int64_t search() const { return search_; }
  void setRecoveryKey(std::vector<std::string> ids);
  std::optional<std::vector<std::string>> getRecoveryKey() const;
  // Queues the mount point of every mounted volume of an external disk, in
  // list order, as a folder of depth 0.
  void getVolumeMoutPoint(const std::vector<UIDiskEntry>& disks);

  // Runs the search on a thread of its own; a second call does nothing.
  void start();
  void cancel() { cancelled_ = true; }
  // From its return on, the search posts nothing; a post under way has
  // ended by then.
  void forgetCenter();
  bool isCancelled() const { return cancelled_; }
  bool isExecuting() const { return started_ && !finished_; }
  bool isFinished() const { return finished_; }

  // The tests of one entry, on the search thread.
  bool isBitLockerVolumeBek(const std::string& fullPath) const;
  // The key found in a recovery-key text, or "".
  std::string isBitLockerVolumeTxt(const std::string& fullPath) const;

  // Test-only pause point: called on the search thread with each entry's
  // full path before the entry is looked at. Set before start().
  void setEntryHook(std::function<void(const std::string&)> hook) { entryHook_ = std::move(hook); }

 private:
  void main();
  // True when the folder held a hit, which `hit` then names.
  bool directoryEnumerator(const std::string& directory, int64_t dirDeep);
  void report(const std::string* file, const std::string* key);

  struct CenterLink {
    std::mutex mutex;
    vc::NotificationCenter* center;  // guarded by mutex; null once forgotten
  };
  const std::shared_ptr<CenterLink> link_;
  const int64_t search_;
  std::function<void(const std::string&)> entryHook_;
  mutable std::mutex idsLock_;  // guards recoveryIDArray_
  std::optional<std::vector<std::string>> recoveryIDArray_;
  std::vector<std::string> suffixArray_;  // search thread only
  ThreadSafeQueue<Pair<std::string, int64_t>> directoryQueue_;
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> cancelled_{false};
};
