// NtfsVolumeName: one edit of an NTFS volume name that ntfslabel cannot
// make. ntfslabel reads every argument beginning with "-" as an option and
// knows no "--", so a name such as "-n" is written with a stand-in first
// character, which this then replaces in the $VOLUME_NAME attribute of the
// $Volume record, in the MFT and in its mirror.
#pragma once

#include <cstdint>
#include <string>

namespace macsim::NtfsVolumeName {

// Replaces the first UTF-16 unit of the volume name of the NTFS file system
// that fills `path` (a scratch copy: written without a flush), which must be
// `from`, with `to`. Writes nothing when any
// structure on the way is out of bounds or not as expected.
bool replaceFirstUnit(const std::string& path, uint16_t from, uint16_t to, std::string* why);

}  // namespace macsim::NtfsVolumeName
