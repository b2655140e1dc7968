// UiItem: one item of a space-analysis result as the interface receives it.
//
// A snapshot: it holds copies of the texts and the handle of its node, never
// the node itself, so it stays valid after the scan's tree is freed (the
// handle then names nothing). A folder record lists at most 50 entries,
// largest first; `size` minus `arraySize` is the space of the entries it does
// not list, `count` minus the number of records their number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UiItem {
  uint64_t index = 0;    // handle of the node, passed back to name it
  uint32_t type = 0;     // 1 folder, 2 regular file, 3 symbolic link, 4 socket, 5 FIFO,
                         // 6 character device, 7 block device
  bool isH = false;      // hidden
  std::string path;      // full path
  std::string name;      // entry name; for the root of a scan, the root folder's path
  uint64_t size = 0;     // bytes; a folder: everything below it, unlisted entries included
  uint32_t count = 0;    // a folder: entries read into it, listed or not; else 0
  // Listed entries, largest first: empty for an item without entries, none
  // on the records of the third level of an answer.
  std::optional<std::vector<UiItem>> subItem;
  uint64_t arraySize = 0;  // sum of `size` over `subItem`
};
