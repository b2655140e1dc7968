// TwkVolumeOp: operations on one volume as disk-tool command lines.
//
// Every operation checks its identifier first and answers false without
// running anything when it is not a whole device identifier. Names and hints
// are quoted so the tool receives each as one argument; passwords reach the
// tool on its standard input only and are never logged.
//
// An instance keeps no state between operations beyond the unused callback;
// operations run synchronously on the caller's thread (several seconds for
// the encrypted ones). Two instances may run at once; one instance must not
// be used from two threads at once.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"

class TwkVolumeOp {
 public:
  using OpCallBack = std::function<void()>;

  // `directories` lists volumes for the encrypted erase; `settlePause` is the
  // wait between the two commands of the unlock and lock operations
  // (shortened only by tests).
  explicit TwkVolumeOp(TwkVolumeDirectory::Factory directories = TwkVolumeDirectory::defaultFactory(),
                       std::chrono::milliseconds settlePause = std::chrono::seconds(3));

  bool mount(const std::string& identifier);
  bool unmount(const std::string& identifier);
  bool eject(const std::string& identifier);
  bool rename(const std::string& identifier, const std::optional<std::string>& name);
  // "diskutil eraseVolume FORMAT 'NAME' ID"
  bool erase(const std::string& identifier, const std::string& format, const std::string& name);
  // "diskutil APFS eraseVolume ID -name 'NAME'"
  bool erase(const std::string& identifier, const std::string& name);
  // A new APFS volume in the container of `identifier` (disk3 of disk3s2).
  bool addVolume(const std::string& identifier, const std::string& format, const std::string& name);
  bool deleteVolume(const std::string& identifier);

  // Unlocks with the password, waits, then mounts (also after a failed unlock).
  bool mount(const std::string& identifier, const std::string& password);
  // Locks, waits, then unmounts; the result is that of the lock.
  bool unmount_encrypted(const std::string& identifier);

  // Erases as APFS (case-sensitive when asked), then encrypts the volume
  // that the erase made and sets its hint. The new volume is the one named
  // `name` in the erased volume's container; anything but exactly one such
  // volume fails before any encryption.
  bool erase(const std::string& identifier, const std::optional<std::string>& name,
             const std::optional<std::string>& password, const std::optional<std::string>& hint, bool caseSensitive,
             const std::string& phyIdentifier);
  // Deletes the volume and adds an encrypted one to `container`.
  bool eraseWidthContainer(const std::string& identifier, const std::string& container, const std::string& name,
                           const std::string& password, const std::string& hint, bool caseSensitive);

  // Container volumes first, container by container, then the disk's own.
  std::vector<std::shared_ptr<TwkVolumeEntry>> getAllVoluemsByPhyDiskIdentifer(const std::string& phyIdentifier);

  void registerOpCallBack(OpCallBack callBack);

 private:
  bool runChecked(const std::string& identifier, const std::string& commandLine);
  bool encryptErased(const std::string& target, const std::string& password, const std::string& hint);

  TwkVolumeDirectory::Factory directories_;
  std::chrono::milliseconds settlePause_;
  OpCallBack _opCallBack;
};
