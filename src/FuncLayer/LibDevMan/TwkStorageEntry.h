// TwkStorageEntry: the base of every storage record the disk tool describes.
//
// Records are plain value holders with public fields, shared by reference
// (std::shared_ptr) between the enumerator, the records that list them and the
// device tree. They take no lock: a record is filled by one thread and then
// handed on; whoever changes a shared record later serialises that itself.
//
// Texts read from the disk tool are optional: an absent text (the key was
// missing) is not the empty text a new record holds. An absent text never
// equals a given text and its length counts as 0.
#pragma once

#include <cstdint>

class TwkStorageEntry {
 public:
  // Storage kinds; readers of a mixed list tell records apart by stType alone.
  static constexpr int32_t kWholeDisk = 0;  // TwkDiskEntry
  static constexpr int32_t kVolume = 1;     // TwkVolumeEntry
  static constexpr int32_t kContainer = 2;  // TwkContainerEntry

  TwkStorageEntry() = default;
  virtual ~TwkStorageEntry() = default;

  int32_t stType = kWholeDisk;

 protected:
  explicit TwkStorageEntry(int32_t type) : stType(type) {}
  TwkStorageEntry(const TwkStorageEntry&) = default;
  TwkStorageEntry& operator=(const TwkStorageEntry&) = default;
};
