// OsDownloader: fetches the installer files of one catalog product into a
// folder of its own under the Downloads folder ("<name>_<version>_<build>")
// and hands them to its own USB installer writer.
//
// macOS 11 and later: the product's one installer package. macOS 10.x: the
// distribution file, then every component package beside it. Each file is
// fetched as "<name>.part", resumed after a dropped connection or an earlier
// cancel, checked against the catalog's size and digest and only then renamed
// to its name; a file that does not match is deleted and the download fails.
// A file the catalog gives no digest for (the distribution file among them)
// is fetched only when the catalog came over https and the file comes over
// https from the host the catalog names. A complete, acceptable earlier
// download is reused. Names from the catalog (the folder's
// parts, the file names) that hold a path separator or ".." are refused.
//
// Progress fills 0 to 80 at step 0x4007; the writer goes on from there. The
// downloader reports 0x1050000 when an 11-or-later package has arrived and
// 0x1050001 when a download fails (never after a cancel).
//
// Threads: the download runs on a worker thread of the downloader; handlers
// are called there. cancelDownload() may come from any thread: it ends the
// transfer, waits for the worker and cancels the writer (which reports the
// end, and removes the download folder once it had the files).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/CreateInstallUDisk.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/InstallerHttp.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerHandlers.h"

class MacOsProductEntry;

struct DownloaderEnvironment {
  std::function<std::string()> downloadsFolder;  // empty: vc::Paths::downloadsFolder()
  InstallerHttp::Limits limits;
  WriterEnvironment writer;
};

class OsDownloader {
 public:
  explicit OsDownloader(DownloaderEnvironment environment = {});
  ~OsDownloader();
  OsDownloader(const OsDownloader&) = delete;
  OsDownloader& operator=(const OsDownloader&) = delete;

  void initEnvironment(OsInstallerHandlers handlers);
  void downloadProduct(std::shared_ptr<const MacOsProductEntry> product, const std::string& target);
  bool cancelDownload();

  // The download folder of a product; nothing when a part of its name is unsafe.
  std::optional<std::string> getDefaultDownloaDirPath(const MacOsProductEntry& product) const;
  static bool checkIsOsVerBelow11(const MacOsProductEntry* product);

  CreateInstallUDisk& writer() { return uDiskBurner_; }

 private:
  void run(std::shared_ptr<const MacOsProductEntry> product, std::string target);
  bool runPackage(const MacOsProductEntry& product, const std::string& folder, const std::string& target);
  bool runDistribution(const MacOsProductEntry& product, const std::string& folder, const std::string& target);
  // Fetches `url` into `folder` checked against size and digest; the file's path or nothing (reported).
  std::optional<std::string> fetch(const std::optional<std::string>& url, const std::string& folder, int64_t size,
                                   const std::optional<std::string>& digest, const std::optional<std::string>& catalogUrl,
                                   const std::function<void(double)>& fraction);
  void fail(const std::string& why);
  void reportDownload(double percent);

  const DownloaderEnvironment environment_;
  CreateInstallUDisk uDiskBurner_;
  mutable std::mutex m_;  // guards handlers_ and worker_
  OsInstallerHandlers handlers_;
  std::thread worker_;
  std::atomic<bool> bUserCancel_{false};
  double downloadProgress_ = 0;  // worker only
};
