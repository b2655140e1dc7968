// TwkErasedVolumeFinder: which volume an APFS erase made, so that only that
// volume is encrypted with the user's password.
//
// An erased APFS volume stays in its container; an erased partition becomes
// the store of one new container; an erased whole disk (the identifier is the
// physical disk's) holds only the container the erase made, whatever its
// number (the disk tool may give it the number of one it removed). The new
// volume is the one that carries the
// name just given inside that container: the erased identifier itself when it
// still carries the name, else the only volume of that name. Anything else
// (no container, no such volume, two of them) finds nothing.
//
// One finder serves one erase, on one thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"

class TwkErasedVolumeFinder {
 public:
  TwkErasedVolumeFinder(TwkVolumeDirectory::Factory directories, std::string identifier, std::string phyIdentifier);

  // Call before the erase: notes the containers on the disk. False when no
  // directory can be made (nothing could be found afterwards either).
  bool noteContainersBefore();
  // Call after the erase: the identifier of the new volume named `name`.
  std::optional<std::string> find(const std::string& name) const;

 private:
  std::optional<std::string> containerAfter(TwkVolumeDirectory& directory) const;

  TwkVolumeDirectory::Factory directories_;
  std::string identifier_;
  std::string phyIdentifier_;
  std::vector<std::string> containersBefore_;
};
