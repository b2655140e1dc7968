#include "Platform/HostAttachments.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <sstream>

#include "Platform/RootRecord.h"

namespace vc::HostAttachments {
namespace {

// "major:minor path"
std::vector<Device> entries(const RootRecord::Folder& folder) {
  std::vector<Device> out;
  for (const std::string& line : RootRecord::lines(folder, kFile)) {
    std::istringstream words(line);
    unsigned int maj = 0, min = 0;
    char colon = 0;
    Device d{};
    if (!(words >> maj >> colon >> min) || colon != ':') continue;
    std::getline(words >> std::ws, d.path);
    d.rdev = ::makedev(maj, min);
    out.push_back(std::move(d));
  }
  return out;
}

bool write(const RootRecord::Folder& folder, const std::vector<Device>& list) {
  std::vector<std::string> lines;
  for (const Device& d : list) {
    lines.push_back(std::to_string(::major(d.rdev)) + ":" + std::to_string(::minor(d.rdev)) + " " + d.path);
  }
  return RootRecord::write(folder, kFile, lines);
}

}  // namespace

std::vector<Device> recordedFor(uid_t owner) {
  auto folder = RootRecord::forOwner(owner);
  return folder ? entries(*folder) : std::vector<Device>();
}

bool recorded(uid_t owner, dev_t rdev) {
  for (const Device& d : recordedFor(owner)) {
    if (d.rdev == rdev) return true;
  }
  return false;
}

bool add(const std::string& machineFolder, dev_t rdev, const std::string& path, std::string* why) {
  auto folder = RootRecord::open(machineFolder);
  if (!folder) {
    if (why) *why = ::geteuid() != 0 ? "attaching a host device needs root"
                                     : "cannot open the machine folder " + machineFolder + " or root's records";
    return false;
  }
  std::vector<Device> list = entries(*folder);
  std::erase_if(list, [&](const Device& d) { return d.rdev == rdev; });
  list.push_back({rdev, path});
  if (path.find('\n') != std::string::npos || !write(*folder, list)) {
    if (why) *why = "cannot record the device in root's records";
    return false;
  }
  return true;
}

bool remove(uid_t owner, dev_t rdev) {
  auto folder = RootRecord::forOwner(owner);
  if (!folder) return false;
  std::vector<Device> list = entries(*folder);
  const size_t before = list.size();
  std::erase_if(list, [&](const Device& d) { return d.rdev == rdev; });
  return list.size() == before || write(*folder, list);
}

}  // namespace vc::HostAttachments
