/*
 * Uses a member where one is set and otherwise falls back: the thread sleeps, and each call makes
 * a new enumerator or NTFS grower.
 */
#include "FuncLayer/LibDiskClone/CloneEnvironment.h"

#include <thread>

void CloneEnvironment::Sleep(std::chrono::milliseconds duration) const {
  if (wait) {
    wait(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

std::unique_ptr<TwkDiskDevice> CloneEnvironment::MakeDiskDevice() const {
  return diskDevice ? diskDevice() : std::make_unique<TwkDiskDevice>();
}

std::shared_ptr<NtfsGrower> CloneEnvironment::MakeNtfsGrower() const {
  return ntfsGrower ? ntfsGrower : std::make_shared<NtfsGrower>(nodes, Runner());
}
