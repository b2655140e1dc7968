#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/BitLockerKeyFileFindThread.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SecretText.h"
#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/RecoveryKeyText.h"

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string join(const std::string& folder, const std::string& name) {
  return endsWith(folder, "/") ? folder + name : folder + "/" + name;
}

void printError(const std::string& what, const std::string& path, int error) {
  std::printf("%s%s: %s\n", what.c_str(), path.c_str(), std::strerror(error));
  std::fflush(stdout);
}

}  // namespace

BitLockerKeyFileFindThread::BitLockerKeyFileFindThread(vc::NotificationCenter& center, int64_t search)
    : link_(std::make_shared<CenterLink>()), search_(search) {
  link_->center = &center;
}

void BitLockerKeyFileFindThread::forgetCenter() {
  std::lock_guard lock(link_->mutex);
  link_->center = nullptr;
}

void BitLockerKeyFileFindThread::setRecoveryKey(std::vector<std::string> ids) {
  std::lock_guard lock(idsLock_);
  recoveryIDArray_ = std::move(ids);
}

std::optional<std::vector<std::string>> BitLockerKeyFileFindThread::getRecoveryKey() const {
  std::lock_guard lock(idsLock_);
  return recoveryIDArray_;
}

void BitLockerKeyFileFindThread::getVolumeMoutPoint(const std::vector<UIDiskEntry>& disks) {
  for (const UIDiskEntry& disk : disks) {
    if (!disk.isExternal) continue;
    for (const UIVolumeEntry& volume : disk.pArrVolume) {
      if (volume.mountPoint && !volume.mountPoint->empty()) directoryQueue_.enqueue({*volume.mountPoint, 0});
    }
  }
}

void BitLockerKeyFileFindThread::start() {
  if (started_.exchange(true)) return;
  std::thread([self = shared_from_this()] {
    self->main();
    self->finished_ = true;
  }).detach();
}

void BitLockerKeyFileFindThread::main() {
  const auto ids = getRecoveryKey();
  if (!ids) return;
  for (const std::string& id : *ids) suffixArray_.push_back(lower(id) + bekSuffix);

  while (!directoryQueue_.isEmpty()) {
    auto folder = directoryQueue_.dequeue();
    if (!folder) continue;
    if (cancelled_) break;
    if (directoryEnumerator(folder->key, folder->value)) return;
  }
  report(nullptr, nullptr);
}

bool BitLockerKeyFileFindThread::directoryEnumerator(const std::string& directory, int64_t dirDeep) {
  const int64_t nextDeep = dirDeep + 1;
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) {
    printError("Error reading contents of directory: ", directory, errno);
    return false;
  }
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{dir};
  while (dirent* entry = ::readdir(dir)) {
    if (cancelled_) return false;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string fullPath = join(directory, name);
    if (entryHook_) entryHook_(fullPath);
    struct stat st {};
    // An entry that cannot be looked at (gone since the folder was read)
    // is passed over; the rest of the folder is still searched.
    if (::lstat(fullPath.c_str(), &st) != 0) {
      printError("Error reading contents of directory: ", fullPath, errno);
      continue;
    }
    if (S_ISLNK(st.st_mode)) continue;
    if (S_ISDIR(st.st_mode)) {
      if (nextDeep < maxDirDeep) directoryQueue_.enqueue({fullPath, nextDeep});
      continue;
    }
    // Only plain files are opened: a device or a pipe could block the walk.
    if (!S_ISREG(st.st_mode)) continue;
    if (isBitLockerVolumeBek(fullPath)) {
      report(&fullPath, nullptr);
      return true;
    }
    std::string key = isBitLockerVolumeTxt(fullPath);
    if (!key.empty()) {
      report(&fullPath, &key);
      vc::wipe(key);
      return true;
    }
  }
  return false;
}

bool BitLockerKeyFileFindThread::isBitLockerVolumeBek(const std::string& fullPath) const {
  const std::string path = lower(fullPath);
  return std::any_of(suffixArray_.begin(), suffixArray_.end(), [&](const std::string& s) { return endsWith(path, s); });
}

std::string BitLockerKeyFileFindThread::isBitLockerVolumeTxt(const std::string& fullPath) const {
  if (!endsWith(lower(fullPath), txtSuffix)) return {};
  const auto ids = getRecoveryKey();
  if (!ids || ids->empty()) return {};
  std::u16string text;
  struct Wiper {
    std::u16string& text;
    ~Wiper() { vc::wipe(text); }
  } wiper{text};
  const RecoveryKeyText::Read read = RecoveryKeyText::readUtf16le(fullPath, kMaxTextBytes, cancelled_, text);
  if (read == RecoveryKeyText::Read::failed) printError("Cannot read as UTF-16LE text: ", fullPath, errno);
  if (read != RecoveryKeyText::Read::ok) return {};
  for (const std::string& id : *ids) {
    if (text.find(RecoveryKeyText::utf16(id)) == std::u16string::npos) continue;
    if (cancelled_) return {};
    std::string key = RecoveryKeyText::firstKey(text);
    if (!key.empty()) return key;
  }
  return {};
}

void BitLockerKeyFileFindThread::report(const std::string* file, const std::string* key) {
  vc::UserInfo info{{UserInfoKey::bitlockerFindResultSearch, search_}};
  // Once cancelled, a hit is no longer wanted: the report says nothing found.
  if (file && !cancelled_) {
    info[UserInfoKey::bitlockerFindResultRecoveryFile] = *file;
    if (key) info[UserInfoKey::bitlockerFindResultRecoveryKey] = vc::SecretText(*key);
  }
  // Held while posting, so that forgetCenter() returns only once no post
  // can reach the centre any more.
  std::lock_guard lock(link_->mutex);
  if (link_->center) link_->center->post(NotificationName::bitLockerFindResult, std::move(info));
}
