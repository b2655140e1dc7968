// FsLabeler: changes the label of a FAT, exFAT or NTFS file system in a
// window, with fatlabel, exfatlabel or ntfslabel. The tool works on a copy
// of the window; only the blocks it changed are written back, and relabel
// returns once the device took them. The window is claimed first
// (ImageFile::claimWindow): a volume an NFS app serves is refused as in use,
// before anything is read or written.
#pragma once

#include <cstdint>
#include <string>

namespace macsim::FsLabeler {

bool relabel(const std::string& kind, const std::string& label, const std::string& path, uint64_t offset,
             uint64_t length, const std::string& scratchFolder, std::string* why);

}  // namespace macsim::FsLabeler
