// ListHolders: where the application shell hands the lists it reads - the
// disks (first read and every device change) and the online macOS
// installers - for the screens to show. The sidebar and the installer
// maker's version list provide the holders (SidebarDataFetcher,
// OSListDataFetcher); the plain disk holder below serves where no sidebar is.
//
// Threads: the shell calls the holders on the main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "LogicalLayer/UIDiskEntry.h"

class MacOsProductEntry;
namespace vc {
class NotificationCenter;
}
class Defaults;

class DiskListHolder {
 public:
  using DiskList = std::vector<UIDiskEntry>;
  virtual ~DiskListHolder() = default;
  // The start-up read (or a retry): the list becomes current, external disks
  // first; nothing is posted. Absent: the current list stays.
  virtual void getSidebarAllDiskData(const std::optional<DiskList>& list) = 0;
  // A device change: the list becomes current and the screens are told.
  virtual void updateSidebarData(const std::optional<DiskList>& list) = 0;
  virtual DiskList latestDiskList() const = 0;
};

class InstallerListHolder {
 public:
  using ProductList = std::vector<std::shared_ptr<const MacOsProductEntry>>;
  virtual ~InstallerListHolder() = default;
  // A list (an empty one too) replaces the stored one and the screens are
  // told; absent: the stored list stays.
  virtual void addOSEntryDataArray(const std::optional<ProductList>& list) = 0;
  virtual ProductList latestList() const = 0;
};

// The plain disk holder: keeps the list and posts "diskChanged" on a device
// change unless a long task runs ("isTasking").
class PlainDiskListHolder : public DiskListHolder {
 public:
  PlainDiskListHolder(vc::NotificationCenter& center, Defaults& defaults);
  void getSidebarAllDiskData(const std::optional<DiskList>& list) override;
  void updateSidebarData(const std::optional<DiskList>& list) override;
  DiskList latestDiskList() const override { return list_; }

  // External disks first, then the others, each group in the given order.
  static DiskList externalFirst(const DiskList& list);

 private:
  vc::NotificationCenter& center_;
  Defaults& defaults_;
  DiskList list_;
};
