// The USB installer writer and the downloader through their task-layer
// operations, on a macsim machine with a 300 MB stick and a loopback
// catalog server: the installer's files end on the stick's bytes (read back
// with mtools), downloads resume and are checked, names from the catalog
// cannot leave the download folder, and a stop at any stage ends with one
// final value and nothing half-made left as finished.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <mutex>

#include "support/CatalogServer.h"
#include "FuncLayer/LibOsInstaller/BurOSUdiskOp.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/FileDigest.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstallerCodes.h"
#include "support/InstallerFixtures.h"
#include "Platform/Paths.h"
#include "Platform/PrivilegedLauncher.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace OsInstallerCodes;
using vctest::CatalogServer;
using vctest::MacsimMachine;

namespace {

// An installer stopped half-way: it has begun its application, and another
// application without a bundle identifier appeared meanwhile.
class HalfInstaller : public vc::PrivilegedLauncher {
 public:
  explicit HalfInstaller(std::string applications) : applications_(std::move(applications)) {}
  // Blocks like a real installer at work until the caller raises spec.cancel, then reports a run
  // that started and was cancelled, which is different from one that could not start. Without a
  // cancel flag it returns at once.
  vc::ProcessResult run(const vc::ProcessSpec& spec) override {
    const fs::path app = fs::path(applications_) / "Install macOS Test.app" / "Contents";
    fs::create_directories(app);
    vctest::writeFile((app / "Info.plist").string(),
                      "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.apple.InstallAssistant.Test"
                      "</string></dict></plist>");
    // This bundle gets no Info.plist, so nothing ties it to the package. A cleanup that deletes
    // whatever is new in the folder would take it too.
    fs::create_directories(fs::path(applications_) / "Unrelated.app" / "Contents");
    // Set after both bundles exist, so a test that sees it can count on finding them on disk.
    begun = true;
    while (spec.cancel && !spec.cancel->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    vc::ProcessResult result;
    result.started = result.cancelled = true;
    return result;
  }
  // Atomic because the operation calls run on another thread while the test polls this flag.
  std::atomic<bool> begun{false};

 private:
  std::string applications_;
};

// Runs the privileged tools directly: the test is their administrator.
class DirectLauncher : public vc::PrivilegedLauncher {
 public:
  vc::ProcessResult run(const vc::ProcessSpec& spec) override { return vc::ProcessRunner::shared().run(spec); }
};

// Collects what an operation reports from its own thread and lets the test thread wait for it. The
// mutex guards both lists. The callbacks hold references to this object, so the tests declare it
// before the operation and it outlives their handle.
struct Values {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<int32_t, uint32_t>> seen;
  std::vector<std::string> bundleIds;

  // The returned function captures this object's address, so the object must stay where it is
  // while an operation can still report.
  InstallerProgressRecord record() {
    return [this](int32_t value, uint32_t stage) {
      std::lock_guard lock(m);
      seen.emplace_back(value, stage);
      cv.notify_all();
    };
  }
  // Counts values that end a run, whatever their stage: 1, 15, 100 gives 1, and a failure reported
  // after that 100 would make it 2. The tests use it to show that a run ends exactly once.
  int finals() {
    std::lock_guard lock(m);
    int n = 0;
    for (auto [v, s] : seen) n += v == 100 || v < 0;
    return n;
  }
  // The first final value (100 or negative) with its stage.
  std::pair<int32_t, uint32_t> waitFinal(std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(m);
    std::pair<int32_t, uint32_t> found{0, 0};
    // The predicate searches everything recorded so far, so a final value that came before this
    // call is found without waiting. On a timeout found stays {0, 0}, which is neither success nor
    // failure and so matches no expected result.
    cv.wait_for(lock, limit, [&] {
      for (auto vs : seen) {
        // The comma operator stores the pair in found first and then makes the predicate return
        // true.
        if (vs.first == 100 || vs.first < 0) return found = vs, true;
      }
      return false;
    });
    return found;
  }
  // Looks through past values as well as new ones, so it also works after the run has ended. The
  // match function is called with the mutex held and must not lock it again.
  bool waitFor(const std::function<bool(int32_t, uint32_t)>& match) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(60), [&] {
      for (auto [v, s] : seen) {
        if (match(v, s)) return true;
      }
      return false;
    });
  }
};

// Each test gets a simulated machine with an empty stick attached, a package, and an environment
// that points the operations at temporary folders. Tests adjust env_ before they create an
// operation from it.
class InstallerWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(machine_.path("Applications"));
    // 300ull << 20 is 314,572,800 bytes. The image's path is kept because the tests later read the
    // stick's contents straight from this file.
    image_ = machine_.makeImage("usb.img", 300ull << 20);
    disk_ = machine_.attach(image_);
    ASSERT_FALSE(disk_.empty());
    // Answers the reachability question with yes, so the online runs do not depend on a real
    // network.
    env_.reachable = [] { return true; };
    env_.downloader.downloadsFolder = [this] { return downloads_.path(); };
    env_.downloader.limits.retryPause = std::chrono::milliseconds(50);
    // A borrowed pointer: launcher_ is declared before env_ and so is destroyed after it. Tests
    // that need another launcher put their own object's address here.
    env_.downloader.writer.launcher = &launcher_;
    // No pauses by default, to keep the tests quick. The stop test lengthens one of them to get a
    // moment in which to cancel.
    env_.downloader.writer.afterInstall = std::chrono::milliseconds(0);
    env_.downloader.writer.afterErase = std::chrono::milliseconds(0);
    // 200000 is the size of the payload that the tests expect to read back from the stick. pkg_ is
    // what the catalog server serves, pkgPath_ what the local runs are given.
    pkg_ = vctest::makePackage(scratch_.path(), "Install macOS Test", "com.apple.InstallAssistant.Test", 200000);
    pkgPath_ = scratch_ / "package.tar";
  }

  // Serves the package and describes it with its true size, so the digest is the one thing a
  // caller can get wrong. A later put for the same path replaces what the server answers.
  std::shared_ptr<MacOsProductEntry> product(CatalogServer& server, const std::string& digest) {
    server.put("/pkg/InstallAssistant.pkg", {pkg_});
    auto p = std::make_shared<MacOsProductEntry>();
    p->osName = "macOS Test";
    p->osVersion = "11.7.10";
    p->buildVer = "20G1427";
    p->downloadUrl = server.url("/pkg/InstallAssistant.pkg");
    p->fileSize = static_cast<int64_t>(pkg_.size());
    // The field is named for MD5, but the tests fill it with the package's SHA-1 digest.
    p->digestMd5 = digest;
    p->osInstallAppBuddleID = "com.apple.InstallAssistant.Test";
    return p;
  }

  // The bundle identifier callback is set before initEnvironment and shares the mutex of values,
  // as it may arrive from the operation's thread.
  std::shared_ptr<OfflineBurOSUdiskOp> offline(Values& values) {
    auto op = std::make_shared<OfflineBurOSUdiskOp>(env_);
    op->setOsBundleIdCallBack([&values](const std::string& id) {
      std::lock_guard lock(values.m);
      values.bundleIds.push_back(id);
    });
    op->initEnvironment(values.record());
    return op;
  }

  std::shared_ptr<OnlineBurOSUdiskOp> online(Values& values) {
    auto op = std::make_shared<OnlineBurOSUdiskOp>(env_);
    op->initEnvironment(values.record());
    return op;
  }

  // The installer's payload as mtools reads it from the stick's second partition.
  std::string payloadOnStick() {
    // The window gives the partition's byte offset in the image, and mtools takes it in the form
    // image@@offset. mtools reads FAT, so the simulated volume is FAT inside although the erase
    // asks for HFS+J. Without a window the result is empty and the size check fails.
    const auto window = machine_.window("/dev/" + disk_ + "s2");
    if (!window) return {};
    vc::ProcessSpec spec;
    spec.program = "mcopy";
    // The lone dash as the target makes mcopy write the file to standard output, where its size
    // can be checked without a temporary copy.
    spec.args = {"-n", "-i", image_ + "@@" + std::to_string(window->offset),
                 "::/Install macOS Test.app/Contents/SharedSupport/SharedSupport.dmg", "-"};
    spec.extraEnv = {"MTOOLS_SKIP_CHECK=1"};
    return vc::ProcessRunner::shared().run(spec).out;
  }

  // Asks the simulated diskutil rather than the image. Output that is no property list, or one
  // without a name, gives an empty string.
  std::string volumeName() {
    auto info = machine_.run("diskutil", {"info", "-plist", disk_ + "s2"});
    auto plist = vc::Plist::parse(info.out);
    return plist ? plist->string("VolumeName").value_or("") : "";
  }

  // Looks at the tool calls recorded since the last clearCalls, so a test that runs several rounds
  // has to clear them in between. The size check comes first because argv may be empty.
  bool erased() {
    for (const auto& call : machine_.calls()) {
      if (call["tool"] == "diskutil" && call["argv"].size() > 0 && call["argv"][0] == "eraseDisk") return true;
    }
    return false;
  }

  // Declared first and so destroyed last, after the folders, the launcher and the environment.
  MacsimMachine machine_{MacsimMachine::Kind::Empty};
  vctest::TempDir downloads_, scratch_;
  DirectLauncher launcher_;
  OsInstallerEnvironment env_;
  std::string image_, disk_, pkg_, pkgPath_;
};


}  // namespace

TEST_F(InstallerWrite, ALocalPackageEndsOnTheStickUnderTheInstallersName) {
  // The user's own installer application must survive.
  const fs::path own = fs::path(machine_.path("Applications")) / "Install macOS Old.app" / "Contents";
  // An installer with another bundle identifier in the same folder: cleaning up after the run must
  // tell the two apart by more than their kind.
  fs::create_directories(own);
  vctest::writeFile((own / "Info.plist").string(),
                    "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.apple.InstallAssistant.Old"
                    "</string></dict></plist>");
  Values values;
  auto op = offline(values);
  // True means that the run was accepted. Its result arrives later through the recorded values.
  ASSERT_TRUE(op->startBurUdiskInstallerFromLocal(pkgPath_, "/dev/" + disk_));
  EXPECT_EQ(values.waitFinal(), std::make_pair(100, uint32_t(kStepCreate)));
  EXPECT_EQ(values.finals(), 1);
  EXPECT_EQ(values.bundleIds, (std::vector<std::string>{"com.apple.InstallAssistant.Test"}));
  EXPECT_EQ(values.seen.front(), std::make_pair(1, uint32_t(kStepPkgInstall)));
  EXPECT_TRUE(values.waitFor([](int32_t v, uint32_t s) { return v == 15 && s == uint32_t(kStepCreate); }));
  EXPECT_EQ(payloadOnStick().size(), 200000u);
  EXPECT_EQ(volumeName(), "Install macOS Test");
  // The application unpacked from the package is a by-product and goes once the stick is written.
  EXPECT_FALSE(fs::exists(machine_.path("Applications/Install macOS Test.app")));
  EXPECT_TRUE(fs::exists(own / "Info.plist"));
  // The disk tool got the target as one argument, no shell between.
  bool sawErase = false;
  for (const auto& call : machine_.calls()) {
    if (call["tool"] == "diskutil" && call["argv"][0] == "eraseDisk") {
      // Comparing the whole list catches an extra option as well as a command joined into one
      // string. The volume name here is temporary: at the end the stick is called "Install macOS
      // Test".
      EXPECT_EQ(call["argv"], nlohmann::json({"eraseDisk", "HFS+J", "TarnwickUdiskInstaller", "/dev/" + disk_}));
      sawErase = true;
    }
  }
  EXPECT_TRUE(sawErase);
}

TEST_F(InstallerWrite, ADownloadResumesAfterADroppedConnectionAndIsWritten) {
  CatalogServer server;
  auto p = product(server, vctest::sha1Of(pkg_));
  // Replaces the entry made by product with one whose connection breaks off after half the
  // package.
  server.put("/pkg/InstallAssistant.pkg", {pkg_, static_cast<int64_t>(pkg_.size() / 2)});
  Values values;
  auto op = online(values);
  op->startBurUdiskInstallerFromSu(p, "/dev/" + disk_);
  EXPECT_EQ(values.waitFinal(), std::make_pair(100, uint32_t(kStepCreate)));
  EXPECT_EQ(values.finals(), 1);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The second request must continue where the first broke off: a package of 1000 bytes would be
  // cut at 500 and continued with bytes=500-. Exactly two requests mean that the first half was
  // not fetched again.
  EXPECT_EQ(requests[1], "GET /pkg/InstallAssistant.pkg bytes=" + std::to_string(pkg_.size() / 2) + "-");
  EXPECT_TRUE(values.waitFor([](int32_t v, uint32_t s) { return s == uint32_t(kStepDownload) && v >= 40 && v <= 80; }));
  EXPECT_EQ(payloadOnStick().size(), 200000u);
  EXPECT_EQ(volumeName(), "Install macOS Test");
  EXPECT_TRUE(fs::is_empty(downloads_.path()));  // the download folder goes after success
  // The installer is told what the download was checked against, to check it again on its own copy.
  bool told = false;
  for (const auto& call : machine_.calls()) {
    if (call.value("tool", "") != "installer") continue;
    const auto args = call["argv"].get<std::vector<std::string>>();
    // Assigned anew for each installer call, so the last one decides.
    told = std::find(args.begin(), args.end(), "InstallAssistant.pkg=" + vctest::sha1Of(pkg_)) != args.end();
  }
  EXPECT_TRUE(told);
}

TEST_F(InstallerWrite, ADownloadThatDoesNotMatchTheCatalogIsDeletedAndFails) {
  CatalogServer server;
  // As long as a real SHA-1 digest, but not the package's, so the download itself succeeds and the
  // comparison fails.
  auto p = product(server, std::string(40, '0'));
  Values values;
  auto op = online(values);
  op->startBurUdiskInstallerFromSu(p, "/dev/" + disk_);
  EXPECT_EQ(values.waitFinal(), std::make_pair(failureValue(kDownloadFailed), uint32_t(kStepDownload)));
  const fs::path folder = fs::path(downloads_.path()) / "macOS Test_11.7.10_20G1427";
  // The folder itself stays, but neither the package nor a partial file may be left in it: a later
  // run would otherwise resume from bytes already found wrong.
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_FALSE(erased());
}

TEST_F(InstallerWrite, CatalogNamesThatWouldLeaveTheDownloadFolderAreRefused) {
  CatalogServer server;
  // The product's name becomes part of a folder name and the end of the URL becomes a file name,
  // so both are tried. %2e%2e%2f is "../" once decoded, which a check of the undecoded text would
  // miss.
  struct Case {
    std::string name, url;
  } cases[] = {
      {"../../escape", "/pkg/InstallAssistant.pkg"},
      {"macOS Test", "/pkg/.."},
      {"macOS Test", "/pkg/%2e%2e%2fInstallAssistant.pkg"},
      {"a/b", "/pkg/InstallAssistant.pkg"},
  };
  for (const Case& c : cases) {
    auto p = product(server, vctest::sha1Of(pkg_));
    p->osName = c.name;
    p->downloadUrl = server.url(c.url);
    Values values;
    auto op = online(values);
    op->startBurUdiskInstallerFromSu(p, "/dev/" + disk_);
    EXPECT_EQ(values.waitFinal(), std::make_pair(failureValue(kDownloadFailed), uint32_t(kStepDownload))) << c.name << c.url;
  }
  // The names are refused before the first request, not after a file has been fetched.
  EXPECT_TRUE(server.requests().empty());
  // Nothing appeared beside the download folder either.
  for (const auto& entry : fs::directory_iterator(fs::path(downloads_.path()).parent_path())) {
    EXPECT_NE(entry.path().filename(), "escape");
  }
  EXPECT_FALSE(erased());
}

TEST_F(InstallerWrite, AStopAtEachStageEndsOnceAndLeavesNothingClaimedFinished) {
  enum Stage { Download, AfterInstall, AfterErase, CreateMedia };
  // The download stage last: its resumed creation writes the stick.
  for (Stage stage : {AfterInstall, AfterErase, CreateMedia, Download}) {
    SCOPED_TRACE(stage);
    // All rounds share one machine, and erased must see this round's calls alone.
    machine_.clearCalls();
    CatalogServer server;
    auto p = product(server, vctest::sha1Of(pkg_));
    server.put("/pkg/InstallAssistant.pkg", {pkg_, -1, stage == Download});
    // A pause of 20 seconds at the chosen stage leaves ample time for the stop to land there. The
    // other rounds go straight through.
    env_.downloader.writer.afterInstall = std::chrono::milliseconds(stage == AfterInstall ? 20000 : 0);
    env_.downloader.writer.afterErase = std::chrono::milliseconds(stage == AfterErase ? 20000 : 0);
    if (stage == CreateMedia) ::setenv("MACSIM_CREATEINSTALLMEDIA_STEP_MS", "200", 1);
    Values values;
    auto op = online(values);
    op->startBurUdiskInstallerFromSu(p, "/dev/" + disk_);
    const auto app = machine_.path("Applications/Install macOS Test.app");
    const auto start = std::chrono::steady_clock::now();
    // Tells when the run is inside the stage to be stopped. The erase and media stages are known
    // by their progress values, 85 and above 86; the pause after the install is known by a file on
    // disk.
    auto reached = [&] {
      std::lock_guard lock(values.m);
      for (auto [v, s] : values.seen) {
        if (stage == Download && s == uint32_t(kStepDownload)) return true;
        if (stage == AfterErase && v == 85) return true;
        if (stage == CreateMedia && v > 86) return true;
      }
      // The tool's link comes last: the install is over, not half-way.
      return stage == AfterInstall && fs::exists(app + "/Contents/Resources/createinstallmedia");
    };
    while (!reached() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // If the stage was not reached within 60 seconds, the stop would test something else, so the
    // test ends here.
    ASSERT_TRUE(reached());
    op->stopUdiskBurTask();
    // A cancel is reported under the create step even when it comes during the download, unlike a
    // failed download, which keeps the download step.
    EXPECT_EQ(values.waitFinal(std::chrono::seconds(30)), std::make_pair(failureValue(kUserCancel), uint32_t(kStepCreate)));
    // Leaves time for a second final value to turn up before they are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(values.finals(), 1);
    ::unsetenv("MACSIM_CREATEINSTALLMEDIA_STEP_MS");
    EXPECT_FALSE(fs::exists(app));
    EXPECT_NE(volumeName(), "Install macOS Test");
    // Works both ways: a stop before the erase must leave the stick alone, and the two later
    // stages must really have got past it.
    EXPECT_EQ(erased(), stage == AfterErase || stage == CreateMedia);
    if (stage != Download) {
      EXPECT_TRUE(fs::is_empty(downloads_.path()));
      continue;
    }
    // A cancelled download stays to be resumed, and the next creation does.
    const fs::path part = fs::path(downloads_.path()) / "macOS Test_11.7.10_20G1427" / "InstallAssistant.pkg.part";
    ASSERT_TRUE(fs::exists(part));
    // The size of the partial file is where the next request has to start, as the Range header
    // below shows.
    const auto kept = fs::file_size(part);
    EXPECT_GT(kept, 0u);
    server.put("/pkg/InstallAssistant.pkg", {pkg_});
    // A fresh recorder, because waitFinal on the old one would return the cancellation at once.
    Values again;
    auto resumed = online(again);
    resumed->startBurUdiskInstallerFromSu(p, "/dev/" + disk_);
    EXPECT_EQ(again.waitFinal(), std::make_pair(100, uint32_t(kStepCreate)));
    EXPECT_EQ(server.requests().back(), "GET /pkg/InstallAssistant.pkg bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(volumeName(), "Install macOS Test");
    EXPECT_TRUE(fs::is_empty(downloads_.path()));
  }
}

TEST_F(InstallerWrite, DownloadsNothingVouchesForAreRefusedBeforeAnyErase) {
  CatalogServer server;
  // A digest of the stick's image, compared at the end. It would show a write that did not go
  // through the recorded disk tool.
  const auto stickBefore = FileDigest::hexOf(image_, 40);
  auto component = std::make_shared<PackageEntry>();
  component->url = server.url("/pkg/InstallAssistant.pkg");
  component->size = static_cast<int64_t>(pkg_.size());
  component->digest = vctest::sha1Of(pkg_);
  struct Case {
    const char* what;
    // Each case starts from a product that would be accepted and changes what its title names, so
    // the refusal can be put down to that.
    std::function<void(MacOsProductEntry&)> change;
  } cases[] = {
      {"no digest, the catalog over plain http",
       [&](MacOsProductEntry& p) { p.digestMd5.reset(), p.catalogUrl = server.url("/catalog"); }},
      {"no digest, the package over plain http",
       [&](MacOsProductEntry& p) { p.digestMd5.reset(), p.catalogUrl = "https://catalog.example.com/index"; }},
      {"plain http away from this computer",
       [&](MacOsProductEntry& p) { p.downloadUrl = "http://192.0.2.7/pkg/InstallAssistant.pkg"; }},
      {"a 10.x distribution file from a plain http catalog",
       [&](MacOsProductEntry& p) {
         // The component's size and digest are right, yet the run is refused: they do not make up
         // for a catalog that came over plain http.
         p.osVersion = "10.15.7";
         p.distributeUrl = server.url("/a.dist");
         p.componentsArray = std::vector<std::shared_ptr<PackageEntry>>{component};
         p.catalogUrl = server.url("/catalog");
       }},
  };
  for (const Case& c : cases) {
    auto p = product(server, vctest::sha1Of(pkg_));
    c.change(*p);
    Values values;
    auto op = online(values);
    op->startBurUdiskInstallerFromSu(p, "/dev/" + disk_);
    EXPECT_EQ(values.waitFinal(), std::make_pair(failureValue(kDownloadFailed), uint32_t(kStepDownload))) << c.what;
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(erased());
  EXPECT_EQ(FileDigest::hexOf(image_, 40), stickBefore);
}

TEST_F(InstallerWrite, AStopDuringThePackageInstallDeletesOnlyTheInstallersApplication) {
  HalfInstaller half(machine_.path("Applications"));
  // Has to happen before offline creates the operation from env_.
  env_.downloader.writer.launcher = &half;
  Values values;
  auto op = offline(values);
  ASSERT_TRUE(op->startBurUdiskInstallerFromLocal(pkgPath_, "/dev/" + disk_));
  // Waits at least 10 seconds in all, 2000 times 5 ms, before giving up, so an installer that is
  // not called fails the test instead of hanging it.
  for (int i = 0; i < 2000 && !half.begun; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(half.begun);
  op->stopUdiskBurTask();
  EXPECT_EQ(values.waitFinal(), std::make_pair(failureValue(kUserCancel), uint32_t(kStepCreate)));
  EXPECT_FALSE(fs::exists(machine_.path("Applications/Install macOS Test.app")));
  EXPECT_TRUE(fs::exists(machine_.path("Applications/Unrelated.app")));
  EXPECT_FALSE(erased());
}

TEST_F(InstallerWrite, AnInstallerApplicationIsWrittenAsItIsAndKept) {
  // Uses the simulated installer to get a real application bundle, which is then moved out of
  // Applications to stand for one the user keeps elsewhere.
  ASSERT_TRUE(machine_.run("installer", {"-pkg", pkgPath_, "-target", "/Applications"}).ok());
  const std::string app = scratch_ / "Install macOS Test.app";
  fs::rename(machine_.path("Applications/Install macOS Test.app"), app);
  // Forgets the installer call made above, or the last check of this test would find it.
  machine_.clearCalls();
  const std::string notInstaller = scratch_ / "Notes.app";
  fs::create_directories(fs::path(notInstaller) / "Contents");
  Values refused;
  auto refusing = offline(refused);
  // Even a folder that is no installer is accepted at the start; the refusal comes as the run's
  // final value, before any erase.
  ASSERT_TRUE(refusing->startBurUdiskInstallerFromLocal(notInstaller, "/dev/" + disk_));
  EXPECT_EQ(refused.waitFinal(), std::make_pair(failureValue(kAppMissing), uint32_t(kStepCreate)));
  EXPECT_FALSE(erased());
  Values values;
  auto op = offline(values);
  ASSERT_TRUE(op->startBurUdiskInstallerFromLocal(app, "/dev/" + disk_));
  EXPECT_EQ(values.waitFinal(), std::make_pair(100, uint32_t(kStepCreate)));
  EXPECT_EQ(payloadOnStick().size(), 200000u);
  EXPECT_EQ(volumeName(), "Install macOS Test");
  // An application the user supplied is not a by-product of the run and must not be deleted with
  // one.
  EXPECT_TRUE(fs::exists(fs::path(app) / "Contents" / "Info.plist"));
  for (const auto& call : machine_.calls()) EXPECT_NE(call["tool"], "installer") << "no package install for an application";
}

// A privileged step that does not start: the launcher's refusal (which says
// which program and why) reaches the record of the failure meant for the
// user; any other start error, the runner's own words, reaches only the log.
TEST_F(InstallerWrite, OnlyALaunchersRefusalIsPassedOnAsTheFailuresReason) {
  const std::string refusal = "refused to run /b/installer as root: /b is a folder other users can change";
  // The empty string stands for the round without a refusal, in which startError alone is set and
  // no reason may reach the callback.
  for (const std::string& given : {refusal, std::string()}) {
    SCOPED_TRACE(given.empty() ? "spawn failure" : "refusal");
    vc::RecordingPrivilegedLauncher refusing;
    refusing.reply = {};
    refusing.reply.startError = given.empty() ? "posix_spawn: No such file or directory" : given;
    refusing.reply.refusal = given;
    env_.downloader.writer.launcher = &refusing;
    Values values;
    std::mutex m;
    std::vector<std::string> reasons;
    auto op = std::make_shared<OfflineBurOSUdiskOp>(env_);
    op->initEnvironment(values.record(), [&](const std::string& reason) {
      std::lock_guard lock(m);
      reasons.push_back(reason);
    });
    ASSERT_TRUE(op->startBurUdiskInstallerFromLocal(pkgPath_, "/dev/" + disk_));
    EXPECT_EQ(values.waitFinal().first, failureValue(kPkgAuthFailed));
    std::lock_guard lock(m);
    // Read right after the final value, so the operation has to pass on the reason before it
    // reports the failure.
    EXPECT_EQ(reasons, given.empty() ? std::vector<std::string>{} : std::vector<std::string>{given});
    EXPECT_FALSE(erased());
  }
}

// The target check comes right before the erase: a refusal ends the run
// with its code, and the disk tool never erases.
TEST_F(InstallerWrite, ATargetCheckThatRefusesEndsTheRunBeforeTheErase) {
  Values values;
  std::atomic<int> asked{0};
  auto op = std::make_shared<OfflineBurOSUdiskOp>(env_);
  // The third argument is the target check, and the empty second one leaves out the reason
  // callback. The counter is atomic because the check may run on the operation's thread.
  op->initEnvironment(values.record(), {}, [&]() -> int64_t {
    ++asked;
    return kTargetReplaced;
  });
  ASSERT_TRUE(op->startBurUdiskInstallerFromLocal(pkgPath_, "/dev/" + disk_));
  EXPECT_EQ(values.waitFinal(), std::make_pair(failureValue(kTargetReplaced), uint32_t(kStepCreate)));
  // One question for the whole run: a refusal is final and is not asked again.
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(erased());
  EXPECT_EQ(values.finals(), 1);
}
