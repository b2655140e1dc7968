#include <sys/stat.h>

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
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};

  static FileStamp of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  }
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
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

// A missing, unreadable, malformed or unreasonable file reads as empty.
json loadObject(const std::string& path) {
  auto text = AtomicFile::read(path, kMaxFileBytes);
  if (!text) return json::object();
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
  void refresh() const {
    FileStamp now = FileStamp::of(path_);
    if (now == stamp_) return;
    cache_ = loadObject(path_);
    stamp_ = now;
  }

  template <class Edit>
  void change(Edit edit) {
    std::lock_guard writeLock(writeM_);
    std::string text;
    {
      std::lock_guard lock(m_);
      refresh();
      if (!edit()) return;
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
  mutable FileStamp stamp_;              // guarded by m_; of the file cache_ came from
  std::mutex writeM_;                    // one change at a time; taken before m_
};

}  // namespace

std::unique_ptr<UserDefaultsStore> makeFileDefaultsStore(const std::string& path) {
  return std::make_unique<FileDefaultsStore>(path);
}

}  // namespace vc
