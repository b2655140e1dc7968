// SidebarDataFetcher: the one owner of the disk list the interface shows.
// It stores the device model's disks with every external disk ahead of every
// internal one (each group in the model's order), turns them on request into
// the sidebar tree (a new tree of new nodes on every call) and announces a
// changed list with "diskChanged", except while a long task runs
// ("isTasking").
//
// The stored list is an immutable snapshot swapped in whole under a lock:
// a reader on any thread gets either the old list or the new one, never a
// list half built, and a writer never waits for a reader's work.
//
// Threads: every member may be called from any thread. "diskChanged" is
// posted on the thread that called updateSidebarData(); observers that
// touch views hop to the main queue themselves.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "App/ListHolders.h"
#include "ViewController/Main/Top/Model/SidebarModels.h"

class Defaults;
namespace vc {
class NotificationCenter;
}

class SidebarDataFetcher : public DiskListHolder {
 public:
  using DiskRecords = std::vector<std::shared_ptr<const UIDiskEntry>>;

  // The process's one fetcher, over the default centre and settings.
  static std::shared_ptr<SidebarDataFetcher> shared();
  // A fetcher of its own (tests, the gallery).
  SidebarDataFetcher(vc::NotificationCenter& center, Defaults& defaults);

  // The start-up read (or a retry): stores the list, posts nothing.
  // Absent: "Invalid type" and the stored list stays.
  void getSidebarAllDiskData(const std::optional<DiskList>& list) override;
  // A device change or the end of a long task: stores the list and posts
  // "diskChanged" unless "isTasking" is set.
  void updateSidebarData(const std::optional<DiskList>& list) override;
  DiskList latestDiskList() const override { return getLatestDiskEntry(); }

  // A copy of the stored list.
  DiskList getLatestDiskEntry() const;
  // The stored records themselves (shared, never changed).
  DiskRecords latestRecords() const;
  // The sidebar tree of the stored list.
  std::vector<HeaderModelPtr> getLatestDiskData() const;

  // The sidebar tree of `disks`, in their order: a category node ("External",
  // "Internal", localised) before the first disk of each group, one node per
  // disk with one row per volume. Stores nothing.
  // `defaults` names the interface language (the process's when null).
  static std::vector<HeaderModelPtr> convertUIDiskEntriesToHeaderModels(const DiskRecords& disks,
                                                                         const Defaults* defaults = nullptr);

 private:
  static DiskRecords externalFirst(const DiskList& list);
  void store(DiskRecords records);

  vc::NotificationCenter& center_;
  Defaults& defaults_;
  mutable std::mutex m_;  // guards current_ (the pointer, not the list)
  std::shared_ptr<const DiskRecords> current_ = std::make_shared<const DiskRecords>();
};
