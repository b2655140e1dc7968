// OSListDataFetcher: the one owner of the list of macOS installer products
// that the application fetched. The shell's fetch hands every result to it
// (it is the application's installer-list holder); the macOS choice screen
// reads it. A list, an empty one too, replaces the stored one whole and is
// announced with "fetchedAllOnlineOS"; an absent list changes nothing.
//
// Threads: every member may be called from any thread; the list is swapped
// under a lock, so a reader sees the old list or the new one, never part of
// one. "fetchedAllOnlineOS" is posted on the storing thread, after the swap.
#pragma once

#include <mutex>

#include "App/ListHolders.h"

class OSListDataFetcher : public InstallerListHolder {
 public:
  // The process's one store, over the default centre.
  static std::shared_ptr<OSListDataFetcher> shared();
  explicit OSListDataFetcher(vc::NotificationCenter& center);

  void addOSEntryDataArray(const std::optional<ProductList>& list) override;
  ProductList latestList() const override { return getLatestOSEntryData(); }
  ProductList getLatestOSEntryData() const;

 private:
  vc::NotificationCenter& center_;
  mutable std::mutex m_;  // guards list_
  ProductList list_;
};
