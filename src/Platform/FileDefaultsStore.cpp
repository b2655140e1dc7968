#include <sys/stat.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "Platform/AtomicFile.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"

namespace vc {

namespace {

using nlohmann::json;

constexpr uint64_t kMaxFileBytes = 64ull << 20;
// Deeper values would make copying or writing them recurse too far.
constexpr size_t kMaxDepth = 512;

// Tells whether the file changed since we last read or wrote it.
struct FileStamp {
  int error = ENOENT;  // of stat: 0 when the file exists
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};

  static FileStamp of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {errno};
    return {0, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  }
  bool operator==(const FileStamp& o) const {
    return error == o.error && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
  // There is no such file (rather than one we cannot look at).
  bool missing() const { return error == ENOENT || error == ENOTDIR; }
};

bool withinDepth(const json& root) {
  std::vector<std::pair<const json*, size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    auto [j, depth] = stack.back();
    stack.pop_back();
    if (!j->is_structured()) continue;
    if (depth > kMaxDepth) return false;
    for (const auto& child : *j) stack.emplace_back(&child, depth + 1);
  }
  return true;
}

// The file's object: empty when there is no file, or when its text is not
// a reasonable JSON object (what it holds is known: nothing we can use).
// Nothing when the file could not be read.
std::optional<json> loadObject(const std::string& path) {
  int error = 0;
  auto text = AtomicFile::read(path, kMaxFileBytes, &error);
  if (!text) {
    if (error == ENOENT || error == ENOTDIR) return json::object();
    return std::nullopt;
  }
  json parsed = json::parse(*text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !withinDepth(parsed)) return json::object();
  return parsed;
}

std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Reads go to a cache that is reloaded when the file changes on disk. Writes
// take turns under writeM_: each updates the cache under m_, then writes the
// file with m_ released, so readers never wait for the disk. Taking turns
// keeps the cache equal to the file a reader may reload between a write and
// its new stamp; were another change already in the cache, that reload would
// drop it.
//
// Only a missing file reads as empty. A file that is there but cannot be
// read (EACCES, EIO, EMFILE, too large) leaves the cache as it was, is tried
// again at the next read, and is never written over: writing the cache back
// would replace every preference the file holds with the few we know.
class FileDefaultsStore : public UserDefaultsStore {
 public:
  explicit FileDefaultsStore(std::string path) : path_(std::move(path)) {}

  std::optional<json> get(const std::string& key) const override {
    std::lock_guard lock(m_);
    refresh();
    auto it = cache_.find(key);
    if (it == cache_.end()) return std::nullopt;
    return *it;
  }

  void set(const std::string& key, const json& value) override {
    change([&] {
      cache_[key] = value;
      return true;
    });
  }

  void remove(const std::string& key) override {
    change([&] { return cache_.erase(key) > 0; });
  }

 private:
  // Brings the cache up to the file. False when the file is there but could
  // not be read: the cache then keeps what it had.
  bool refresh() const {
    const FileStamp now = FileStamp::of(path_);
    if (now == stamp_) return true;
    const bool readable = now.error == 0 && static_cast<uint64_t>(now.size) <= kMaxFileBytes;
    std::optional<json> loaded = now.missing() ? json::object() : readable ? loadObject(path_) : std::nullopt;
    if (!loaded) return false;  // the stamp stays old, so the next read tries again
    cache_ = std::move(*loaded);
    stamp_ = now;
    return true;
  }

  template <class Edit>
  void change(Edit edit) {
    std::lock_guard writeLock(writeM_);
    std::string text;
    {
      std::lock_guard lock(m_);
      const bool known = refresh();
      if (!edit() || !known) return;  // the change stays in memory
      text = cache_.dump(2, ' ', false, json::error_handler_t::replace);
    }
    Paths::makeFolders(parentOf(path_));
    if (!AtomicFile::write(path_, text + "\n")) return;  // the change stays in memory
    std::lock_guard lock(m_);
    stamp_ = FileStamp::of(path_);
  }

  const std::string path_;
  mutable std::mutex m_;
  mutable json cache_ = json::object();  // guarded by m_
  mutable FileStamp stamp_;              // guarded by m_; of the file cache_ came from (none yet: missing)
  std::mutex writeM_;                    // one change at a time; taken before m_
};

}  // namespace

std::unique_ptr<UserDefaultsStore> makeFileDefaultsStore(const std::string& path) {
  return std::make_unique<FileDefaultsStore>(path);
}

}  // namespace vc
