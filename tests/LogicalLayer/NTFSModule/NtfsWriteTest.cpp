// The NTFS write module and the BitLocker mount task (type 14) against a
// scripted NTFS write service: their roads, codes and callbacks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "mac_ntfs/app/TwkNfsServerService.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "LogicalLayer/NTFSModule/NtfsToNfsModule.h"
#include "LogicalLayer/TaskModule/BitLockerNFSUpdateCache.h"
#include "LogicalLayer/TaskModule/BitlockerNFSTask.h"

namespace {

// Stands in for the write service: it answers with whatever the test has stored in its fields and
// logs mounts and unmounts as text in calls. One comparison of that list then checks the order,
// the arguments and which mount overload was used.
class ScriptedService : public TwkNfsService {
 public:
  std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string&) override { return info; }
  int32_t getNfsVolumeStatus(const std::string&) override { return 0; }
  int64_t unmountNfsVolume(const std::string& id) override {
    calls.push_back("unmount " + id);
    return unmountResult;
  }
  // The overload with credentials is logged as "mount2" and the one without as "mount1". A missing
  // password or recovery password shows as "-", so it can be told from an empty one.
  TwkNfsMountResultInfo mountNfsVolume(const std::string& id, const std::string& name, const std::string&,
                                       const std::optional<std::string>&, const std::optional<std::string>& pwd,
                                       const std::optional<std::string>& recovery,
                                       const std::optional<std::string>&) override {
    calls.push_back("mount2 " + id + " " + name + " " + pwd.value_or("-") + " " + recovery.value_or("-"));
    return result;
  }
  TwkNfsMountResultInfo mountNfsVolume(const std::string& id, const std::string& name, const std::string&,
                                       const std::string&, const std::optional<std::string>&) override {
    calls.push_back("mount1 " + id + " " + name);
    return result;
  }
  void setNfsUnMountCallBack(UnmountCallback cb) override { callback = cb; }
  // With servingLooks at 3, three looks answer true and count it down to 0, and the fourth answers
  // false. Testing for > 0 first keeps the counter from going negative.
  bool isServing(const std::string&) override { return servingLooks > 0 && servingLooks-- > 0; }
  int servingLooks = 0;  // how many more looks find the volume still served
  std::vector<std::string> calls;
  TwkNfsMountResultInfo result;
  int64_t unmountResult = 0;
  std::optional<TwkNfsVolumeInfo> info;
  UnmountCallback callback;
};

// Replaces what the module needs from the system with recorders. The functions from services()
// capture this object, so the tests declare the harness before the module and it is destroyed
// after it.
struct Harness {
  std::shared_ptr<ScriptedService> nfs = std::make_shared<ScriptedService>();
  std::map<std::string, std::vector<vc::ProcessIdentity>> holders;  // folder -> processes
  std::vector<std::vector<vc::ProcessIdentity>> ended;
  std::vector<std::chrono::milliseconds> slept;
  // Guards holders and ended, which the module reads and fills from its request threads.
  std::mutex lock;
  NtfsNfsModule::Services services() {
    NtfsNfsModule::Services s;
    s.nfs = [this] { return nfs; };
    s.processesUsing = [this](const std::string& folder) {
      std::lock_guard l(lock);
      // A folder without an entry yields an empty list, which is how a test gets a folder that
      // nobody uses.
      return holders[folder];
    };
    s.endProcesses = [this](const std::vector<vc::ProcessIdentity>& targets) {
      std::lock_guard l(lock);
      ended.push_back(targets);
      return vc::ProcessEnder::Outcome{targets, {}, {}, {}};
    };
    s.nativeMount = [this](const std::string& id) {
      // A native mount made too early leaves its mark in the log text, so the plain comparison of
      // calls catches a wrong order.
      nfs->calls.push_back("native mount " + id + (nfs->servingLooks > 0 ? " while served" : ""));
      return true;
    };
    s.openInFinder = [](const std::string&) { return true; };
    // Waits are noted and not slept, so the tests run at once and can still check each length.
    s.sleep = [this](std::chrono::milliseconds d) { slept.push_back(d); };
    return s;
  }
};

TEST(NtfsNfsModule, ConflictsNameEachProcessWithItsExactProgram) {
  Harness h;
  NtfsNfsModule module(h.services());
  std::vector<std::pair<bool, std::optional<std::vector<ConflicAppInfo>>>> answers;
  module.setNfsConfigAppFunc([&](bool found, auto apps) { answers.emplace_back(found, apps); });
  // An empty folder name is answered inside the call, with no list at all. An idle folder gets an
  // answer with an empty list. The two cases differ in whether the optional holds a value, so both
  // are checked.
  module.checkConflictApp("");  // answered at once, nothing asked
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].first);
  EXPECT_FALSE(answers[0].second);

  // The program path contains a space on purpose: path and name must come through whole, not cut
  // at the first blank.
  h.holders["/Volumes/Data"] = {{412, "/usr/bin/preview tool", "preview tool"}};
  module.checkConflictApp("/Volumes/Data");
  module.waitForRequests();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[1].first);
  ASSERT_TRUE(answers[1].second);
  ASSERT_EQ(answers[1].second->size(), 1u);
  EXPECT_EQ(answers[1].second->at(0).AppPid, "412");
  EXPECT_EQ(answers[1].second->at(0).AppName, "preview tool");
  EXPECT_EQ(answers[1].second->at(0).AppPath, "/usr/bin/preview tool");

  module.checkConflictApp("/Volumes/Idle");
  module.waitForRequests();
  EXPECT_FALSE(answers[2].first);
  ASSERT_TRUE(answers[2].second);
  EXPECT_TRUE(answers[2].second->empty());
}

TEST(NtfsNfsModule, FinishedRequestsDoNotKeepTheirThreads) {
  Harness h;
  NtfsNfsModule module(h.services());
  // Atomic because the callback adds to it on a request thread while the test polls it.
  std::atomic<int> answers{0};
  module.setNfsConfigAppFunc([&](bool, auto) { ++answers; });
  // Each request is answered before the next begins, so finished threads would pile up to 20 if
  // they were kept until the module goes away.
  for (int i = 1; i <= 20; ++i) {
    module.checkConflictApp("/Volumes/Data");
    // Its answer is the request's last step; the thread ends right after it.
    for (int spin = 0; spin < 2000 && answers < i; ++spin) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(answers, i);
  }
  EXPECT_LT(module.heldThreads(), 5u);  // the last requests, a few perhaps still returning; never all 20
  module.waitForRequests();
  EXPECT_EQ(module.heldThreads(), 0u);
}

TEST(NtfsNfsModule, EndingConflictsNamesProcessAndProgramAndAlwaysAnswers) {
  Harness h;
  NtfsNfsModule module(h.services());
  std::atomic<int> done{0};
  // Adds one for a true answer and nothing for a false one, so the counts below also check the
  // value of each answer.
  module.setKillConflictAppFunc([&](bool ok) { done += ok; });
  module.killConflictApp({});
  // An empty list is answered before the call returns; there is no wait in between.
  EXPECT_EQ(done, 1);
  // Only the first record is usable. To kill(), -1 means every process the caller may signal, and
  // "1 2" would pass for pid 1 if only its leading digits were read, so the whole text must be a
  // positive number.
  module.killConflictApp({{"412", "a", "/bin/a"}, {"-1", "b", "/b"}, {"1 2", "c", "/c"}, {"77", "d", "d -x"}});
  module.waitForRequests();
  EXPECT_EQ(done, 2);
  // The usable targets go to the process ender in one batch, not one call for each record.
  ASSERT_EQ(h.ended.size(), 1u);
  ASSERT_EQ(h.ended[0].size(), 1u);  // "-1", "1 2" and a record without a program file end nothing
  EXPECT_EQ(h.ended[0][0].pid, 412);
  EXPECT_EQ(h.ended[0][0].executable, "/bin/a");
}

// The real road: a process holding the folder is found with its program and
// ended; a record whose program is not what that pid runs is left alone.
TEST(NtfsNfsModule, RealHoldersAreFoundAndOnlyTheExactProgramIsEnded) {
  char folderTemplate[] = "/tmp/ntfsconflictXXXXXX";
  ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate;
  // The child holds the folder merely by having it as its working directory. It leaves through
  // _exit on failure, so it cannot go on to run the rest of the tests as a second copy of this
  // program.
  auto start = [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(1);
      ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      ::_exit(1);
    }
    return pid;
  };
  const pid_t holder = start(), other = start();
  std::shared_ptr<ScriptedService> nfs = std::make_shared<ScriptedService>();
  NtfsNfsModule::Services services = NtfsNfsModule::defaultServices();
  // Only the write service is replaced; the search for holders and the ending of processes are the
  // module's real ones.
  services.nfs = [nfs] { return nfs; };
  NtfsNfsModule module(services);
  std::optional<std::vector<ConflicAppInfo>> found;
  module.setNfsConfigAppFunc([&](bool, auto apps) { found = apps; });
  // The children may not have changed folder, or may have changed it but not
  // yet become `sleep` (between fork and exec they still run this program).
  auto bothSleep = [&] {
    if (!found || found->size() != 2) return false;
    for (const ConflicAppInfo& app : *found) {
      if (app.AppPath.substr(app.AppPath.rfind('/') + 1) != "sleep") return false;
    }
    return true;
  };
  // Up to 250 looks with 20 ms between them give the children about 5 seconds; the first look is
  // made without a pause.
  for (int i = 0; i < 250 && !bothSleep(); ++i) {
    if (i > 0) ::usleep(20000);
    // Clears the last answer, so bothSleep judges only what this round found.
    found.reset();
    module.checkConflictApp(folder);
    module.waitForRequests();
  }
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);
  const std::string sleepPath = found->at(0).AppPath;
  EXPECT_EQ(sleepPath.substr(sleepPath.rfind('/') + 1), "sleep");
  // The path comes from the module's own answer, so the first record matches whatever path the
  // system reports for sleep. The second pairs a live pid with another program, as when a pid has
  // been reused since the list was made.
  std::vector<ConflicAppInfo> list = {{std::to_string(holder), "sleep", sleepPath},
                                      {std::to_string(other), "sh", "/bin/sh"}};  // not what it runs
  bool answered = false;
  module.setKillConflictAppFunc([&](bool ok) { answered = ok; });
  module.killConflictApp(list);
  module.waitForRequests();
  EXPECT_TRUE(answered);
  int status = 0;
  // With WNOHANG this returns the pid only if the child has already ended, so the answer may not
  // be given before the process is gone.
  EXPECT_EQ(::waitpid(holder, &status, WNOHANG), holder);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);  // asked politely, and it went
  // Zero means that the child exists and has not changed state.
  EXPECT_EQ(::waitpid(other, &status, WNOHANG), 0);  // still running
  ::kill(other, SIGKILL);
  ::waitpid(other, &status, 0);
  ::rmdir(folder.c_str());
}

TEST(NtfsNfsModule, EnableAndDisableReportTheServiceCodes) {
  Harness h;
  NtfsNfsModule module(h.services());
  std::vector<std::pair<int64_t, std::string>> enabled;
  std::vector<int64_t> disabled;
  module.setEnableNtfsWriteFunc([&](int64_t code, const std::string& mp) { enabled.emplace_back(code, mp); });
  module.setDisableNtfsWriteFunc([&](int64_t code) { disabled.push_back(code); });
  h.nfs->result.errorCode = 0;
  h.nfs->result.strMountPoint = "/Volumes/Data";
  module.enableNtfsWrite("disk4s1", "Data", "disk4", "Backup", std::nullopt);
  module.waitForRequests();
  ASSERT_EQ(enabled.size(), 1u);
  EXPECT_EQ(enabled[0], (std::pair<int64_t, std::string>{0, "/Volumes/Data"}));

  // A refused unmount must pass the service's code on unchanged and must not lead to a native
  // mount; the log of calls below shows none.
  h.nfs->unmountResult = TwkNfsService::kUnmountInUse;
  module.disableNtfsWrite("disk4s1");
  // Without an identifier there is neither a call to the service nor an answer, so the list of
  // codes keeps a single entry.
  module.disableNtfsWrite(std::nullopt);  // nothing at all
  module.waitForRequests();
  EXPECT_EQ(disabled, (std::vector<int64_t>{TwkNfsService::kUnmountInUse}));
  // The 2 second wait takes place after a refused unmount too.
  EXPECT_EQ(h.slept, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)}));
  EXPECT_EQ(h.nfs->calls, (std::vector<std::string>{"mount1 disk4s1 Data", "unmount disk4s1"}));

  // Unmounted: the native mount waits until the NFS app has let the volume go.
  h.nfs->unmountResult = 0;
  // Three looks find the volume still served, and each costs one 100 ms wait. The fourth finds it
  // free, the native mount follows, and the usual 2 seconds come on top.
  h.nfs->servingLooks = 3;
  h.slept.clear();
  h.nfs->calls.clear();
  module.disableNtfsWrite("disk4s1");
  module.waitForRequests();
  EXPECT_EQ(disabled.back(), 0);
  EXPECT_EQ(h.nfs->calls, (std::vector<std::string>{"unmount disk4s1", "native mount disk4s1"}));
  using std::chrono::milliseconds;
  EXPECT_EQ(h.slept, (std::vector<milliseconds>{milliseconds(100), milliseconds(100), milliseconds(100),
                                                 std::chrono::seconds(2)}));
}

TEST(TwkNfsServerService, ServerCodesMapToDiskManagerCodes) {
  // The mapping is a table and not an offset: 1 and 2 swap order, 3 to 10 run in step from
  // -0x1070005 to -0x107000C, and 2, 11 and -1 share one code.
  const std::vector<std::pair<int, int64_t>> mounts = {
      {0, 0}, {1, -0x1070004}, {2, -0x1070003}, {3, -0x1070005}, {4, -0x1070006}, {5, -0x1070007},
      {6, -0x1070008}, {7, -0x1070009}, {8, -0x107000A}, {9, -0x107000B}, {10, -0x107000C}, {11, -0x1070003},
      {18, -0x107000D}, {19, -0x107000E}, {-1, -0x1070003}};
  for (auto [server, code] : mounts) EXPECT_EQ(TwkNfsServerService::mountCode(server), code) << server;
  // For an unmount, server code 5 counts as success, just like 0.
  const std::vector<std::pair<int, int64_t>> unmounts = {{0, 0}, {1, -0x1070011}, {2, -0x1070010}, {-1, -0x107000F}, {5, 0}};
  for (auto [server, code] : unmounts) EXPECT_EQ(TwkNfsServerService::unmountCode(server), code) << server;
  EXPECT_EQ(TwkNfsServerService::escapePathForTerminal(R"(/Volumes/My "Disk" $x\y)"), R"(/Volumes/My\ \"Disk\"\ \$x\y)");
}

TEST(BitlockerNFSTask, ReportsTheEndOfEachRoad) {
  auto nfs = std::make_shared<ScriptedService>();
  // Runs a fresh task with the same credentials and returns the last value it reported.
  auto run = [&](bool mount, const std::string& volume) {
    auto task = std::make_shared<BitlockerNFSTask>([&] { return nfs; }, [](const std::string&) { return true; });
    std::vector<int64_t> values;
    task->SetUiCallabck([&](TASK_PROGRESSTYPE, uint64_t, int64_t v, uint32_t) { values.push_back(v); });
    task->setIsMount(mount);
    task->setVolume(volume);
    task->setVolumeIdentifer("disk4s1");
    task->setPhyDiskIdentifer("disk4");
    task->setPhyDiskName("Backup");
    task->setPassword("secret");
    task->setRecoveryPassword("111111-222222");
    task->ExecuteSync();
    // Allows up to 200 * 5 ms = 1 second for a first report to come in after ExecuteSync returns.
    for (int i = 0; i < 200 && values.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // No expectation uses 1, so a run that reports nothing fails its check and cannot pass by
    // chance.
    return values.empty() ? int64_t(1) : values.back();
  };
  // An empty volume name ends in the same code as bad credentials, but before the service is
  // called; the empty log tells the two apart.
  EXPECT_EQ(run(true, ""), -0x1030007);
  EXPECT_TRUE(nfs->calls.empty());

  nfs->result.errorCode = TwkNfsService::kMountBadCredentials;
  EXPECT_EQ(run(true, "Data"), -0x1030007);
  EXPECT_EQ(nfs->calls.back(), "mount2 disk4s1 Data secret 111111-222222");

  nfs->result.errorCode = 0;
  // Size 1000 with 400 free: the cached entry must show 1000 - 400 = 600 as used.
  nfs->info = TwkNfsVolumeInfo{0, 1000, 400, "/Volumes/Data"};
  EXPECT_EQ(run(true, "Data"), 100);
  auto entry = BitLockerNFSUpdateCache::sharedInstance().entry();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->iMountState, TwkVolumeEntry::kMountedByNfsService);
  EXPECT_EQ(*entry->mountPoint, "/Volumes/Data");
  EXPECT_EQ(entry->usedSize, 600);
  EXPECT_EQ(*entry->filesystemName, "BitLocker");

  nfs->unmountResult = TwkNfsService::kUnmountNotHeld;
  // An unmount failure keeps its own code, the one that server code 2 maps to, and is not folded
  // into the task's general failure.
  EXPECT_EQ(run(false, "Data"), -0x1070010);
  nfs->unmountResult = 0;
  EXPECT_EQ(run(false, "Data"), 100);
  entry = BitLockerNFSUpdateCache::sharedInstance().entry();
  // After the unmount the cache still has an entry. It is marked as not mounted and its mount
  // point is an empty string, not a missing value, so it can be read without a check.
  EXPECT_EQ(entry->iMountState, TwkVolumeEntry::kNotMounted);
  EXPECT_EQ(*entry->mountPoint, "");
  // Only volume records are kept.
  BitLockerNFSUpdateCache::sharedInstance().setEntry(std::make_shared<TwkStorageEntry>());
  // Compares pointers: the plain storage entry was turned away and the earlier volume entry is
  // still the one held.
  EXPECT_EQ(BitLockerNFSUpdateCache::sharedInstance().entry(), entry);
}

}  // namespace
