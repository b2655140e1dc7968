// DemoFiles: puts a few small files into the demo machine's FAT and NTFS
// volumes with mtools and ntfs-3g's ntfscp (no mounting).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace macsim::DemoFiles {

using Files = std::vector<std::pair<std::string, std::string>>;  // name, content

// A name may hold folders ("DCIM/100TRIP/IMG_0001.JPG"); addToFat makes them.
bool addToFat(const std::string& image, uint64_t offset, const Files& files, const std::string& scratch, std::string* why);
bool addToNtfs(const std::string& image, uint64_t offset, uint64_t length, const Files& files,
               const std::string& scratch, std::string* why);

}  // namespace macsim::DemoFiles
