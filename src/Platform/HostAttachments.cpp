#include "Platform/HostAttachments.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "Platform/RootRecord.h"

namespace vc::HostAttachments {
namespace {

// "uid major:minor path"
struct Entry {
  uid_t uid;
  dev_t rdev;
  std::string path;
};

std::vector<Entry> entries(const RootRecord::Folder& folder) {
  std::vector<Entry> out;
  for (const std::string& line : RootRecord::lines(folder, kFile)) {
    std::istringstream words(line);
    unsigned long uid = 0;
    unsigned int maj = 0, min = 0;
    char colon = 0;
    Entry e{};
    if (!(words >> uid >> maj >> colon >> min) || colon != ':') continue;
    std::getline(words >> std::ws, e.path);
    e.uid = static_cast<uid_t>(uid);
    e.rdev = ::makedev(maj, min);
    out.push_back(std::move(e));
  }
  return out;
}

bool write(const RootRecord::Folder& folder, const std::vector<Entry>& list) {
  std::vector<std::string> lines;
  for (const Entry& e : list) {
    lines.push_back(std::to_string(e.uid) + " " + std::to_string(::major(e.rdev)) + ":" +
                    std::to_string(::minor(e.rdev)) + " " + e.path);
  }
  return RootRecord::write(folder, kFile, lines);
}

}  // namespace

bool recorded(const std::string& machineFolder, dev_t rdev) {
  auto folder = RootRecord::open(machineFolder);
  if (!folder) return false;
  for (const Entry& e : entries(*folder)) {
    if (e.uid == folder->owner && e.rdev == rdev) return true;
  }
  return false;
}

bool add(const std::string& machineFolder, dev_t rdev, const std::string& path, std::string* why) {
  auto folder = RootRecord::open(machineFolder);
  if (!folder) {
    if (why) *why = "cannot open the machine folder " + machineFolder;
    return false;
  }
  std::vector<Entry> list;
  for (Entry& e : entries(*folder)) {
    if (e.rdev != rdev && e.uid == folder->owner) list.push_back(std::move(e));
  }
  list.push_back({folder->owner, rdev, path});
  if (::geteuid() != 0 || !write(*folder, list)) {
    if (why) *why = "cannot record the device in " + machineFolder + "/" + kFile + " (attaching a host device needs root)";
    return false;
  }
  return true;
}

bool remove(const std::string& machineFolder, dev_t rdev) {
  auto folder = RootRecord::open(machineFolder);
  if (!folder) return false;
  std::vector<Entry> list = entries(*folder);
  const size_t before = list.size();
  std::erase_if(list, [&](const Entry& e) { return e.rdev == rdev || e.uid != folder->owner; });
  return list.size() == before || write(*folder, list);
}

}  // namespace vc::HostAttachments
