// TwkDiskOp: operations on a whole disk as disk-tool command lines.
//
// Every operation checks its arguments first and answers false without
// running anything when one fails. Names are quoted so the tool receives
// each as one argument; passwords reach the tool on its standard input only.
// Operations run synchronously on the caller's thread; an instance keeps no
// state beyond the volume directories and the unused callback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevOp/DiskPartionParams.h"
#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"

class TwkDiskOp {
 public:
  using OpCallBack = std::function<void()>;

  // `directories` lists containers and volumes for the encrypted erase.
  explicit TwkDiskOp(TwkVolumeDirectory::Factory directories = TwkVolumeDirectory::defaultFactory());

  // False (after logging "Error: " and the tool's message) when the disk
  // tool reports an error for the disk, that is, the disk is gone.
  bool queryIsOnline(const std::string& identifier);
  bool mount(const std::string& identifier);
  bool unmount(const std::string& identifier);  // by force
  bool eject(const std::string& identifier);
  // "diskutil eraseDisk FS NAME [MAP] /dev/ID"; FAT32 in any case becomes "FAT32".
  bool erase(const std::string& identifier, const std::string& fileSystem, const std::string& name,
             const std::optional<std::string>& partitionMap);
  // Erases as APFS (case-sensitive when asked), then encrypts the volume
  // the erase made and sets its hint. That volume lives in the new container
  // on the disk and carries `name`; anything but exactly one such volume
  // fails before any encryption (the disk is erased by then).
  bool erase(const std::string& identifier, const std::string& name, const std::string& password,
             const std::string& hint, bool caseSensitive);
  bool partitionDisk(const std::string& identifier, const std::optional<std::string>& partitionMap,
                     const std::vector<DiskPartionParams>& partitions);
  // Does nothing; answers true.
  bool addPartition(const std::string& identifier, const std::string& name, const std::string& format, int64_t size);
  void registerOpCallBack(OpCallBack callBack);

 private:
  TwkVolumeDirectory::Factory directories_;
  OpCallBack _opCallBack;
};
