// The installer list: fetched through the task module's type 3, filtered by
// remote configuration's block list for this Mac, handed to its holder on
// the main thread and reported once per fetch that found something.
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

#include "App/AppDelegate.h"
#include "Shared/Defaults.h"
#include "App/ListHolders.h"
#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "LogicalLayer/ConfigModule/TwkOnlineFireBaseCfg.h"
#include "LogicalLayer/ConfigModule/firebaseonlineconfig/RemoteConfigClient.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;
using Products = InstallerListHolder::ProductList;

// A list task whose run is scripted by the test.
class ScriptedList : public MacOsListTaskPort {
 public:
  explicit ScriptedList(std::function<void(ScriptedList&)> script) : script_(std::move(script)) {}
  // Kept for the script to call itself. It has to be set before TaskFunc runs, because calling an
  // empty std::function throws.
  void InitResultCallBack(ResultCallback callback) override { result = std::move(callback); }
  bool TaskFunc() override {
    script_(*this);
    return true;
  }
  // Sends a failure code as an absolute progress value and delivers no result, so the script
  // decides whether one follows.
  void fail(int32_t code) { SetAbsoluteValueToUi(TASK_PROGRESSTYPE_ABSOLUTE, code, 0); }
  ResultCallback result;

 private:
  std::function<void(ScriptedList&)> script_;
};

class ScriptedFactory : public InstallerTaskFactory {
 public:
  std::function<void(ScriptedList&)> script;
  // Each task gets its own copy of the script when it is made, so a test can set a new script
  // between two fetches.
  std::shared_ptr<MacOsListTaskPort> makeMacOsList() override { return std::make_shared<ScriptedList>(script); }
  std::shared_ptr<InstallerTaskPort> makeInstaller() override { return nullptr; }
};

class RecordingHolder : public InstallerListHolder {
 public:
  // Appends each hand-over, so a test can wait for a number of them. A missing list is recorded as
  // an empty one, and the two cannot be told apart afterwards.
  void addOSEntryDataArray(const std::optional<ProductList>& list) override {
    // Stays false after a single call from another thread, even if later calls come on the main
    // one.
    onMain = onMain && QThread::currentThread() == qApp->thread();
    lists.push_back(list.value_or(ProductList{}));
  }
  ProductList latestList() const override { return lists.empty() ? ProductList{} : lists.back(); }
  std::vector<ProductList> lists;
  bool onMain = true;
};

std::shared_ptr<const MacOsProductEntry> product(std::optional<std::string> version, std::optional<std::string> build) {
  auto p = std::make_shared<MacOsProductEntry>();
  p->osVersion = std::move(version);
  p->buildVer = std::move(build);
  return p;
}

class InstallerList : public ::testing::Test {
 protected:
  InstallerList() {
    // The first entry spells the board id in lower case while the machine below reports "Mac-BBB",
    // so blocking 14.2 needs a comparison that ignores case. The second, with both texts empty,
    // stands for a product that has neither version nor build.
    const json blockList = json::array({{{"Version", "14.2"}, {"Build", "23C64"}, {"board-id", "mac-bbb"}},
                                        {{"Version", ""}, {"Build", ""}, {"board-id", "Mac-BBB"}}});
    vctest::writeFile(tmp / "remote.json", json{{"json_macoscreator_blacklist", blockList}}.dump());
    VxqFirebaseMan::Environment clientEnv;
    const std::string source = tmp / "remote.json";
    // Captures the path by value, since source is a local of this constructor and the client
    // outlives it.
    clientEnv.createConfig = [source] { return std::make_unique<RemoteConfigClient>(RemoteConfigClient::Options{source}); };
    clientEnv.dataFolder = [this] { return tmp / "data"; };
    client = std::make_unique<VxqFirebaseMan>(clientEnv);
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor. A failure is recorded and the set-up goes on.
    EXPECT_TRUE(client->VxqInitFirebase());
    TwkOnlineFireBaseCfg::Environment remoteEnv;
    remoteEnv.client = client.get();
    remoteEnv.machine = [] { return MachineIdentity{"Mac-BBB", "J152FAP"}; };
    remote = std::make_unique<TwkOnlineFireBaseCfg>(remoteEnv);

    TaskModule::Environment taskEnv;
    taskEnv.engines.installer = factory;
    tasks = std::make_unique<TaskModule>(taskEnv);

    AppEnvironment env;
    env.arguments = {"volcraft", "--fromloader"};
    env.defaults = &defaults;
    env.center = &center;
    env.taskModule = tasks.get();
    env.remoteConfig = remote.get();
    env.installerList = holder;
    delegate = std::make_unique<AppDelegate>(env);
    reports.take();  // what the remote set-up reported
  }

  // Taking empties the capture, so each call tells what came since the one before, and reports of
  // other activities are dropped for good.
  std::vector<UsageReport> fetchReports() {
    std::vector<UsageReport> out;
    for (const auto& r : reports.take()) {
      if (r.activity == "Result_FetchPKGList") out.push_back(r);
    }
    return out;
  }

  // Members are destroyed in reverse order, and the environments hold raw pointers to several of
  // them. So delegate comes last, and client stands before remote, which points to it.
  vctest::ReportCapture reports;
  vctest::TempDir tmp;
  std::unique_ptr<VxqFirebaseMan> client;
  std::unique_ptr<TwkOnlineFireBaseCfg> remote;
  std::shared_ptr<ScriptedFactory> factory = std::make_shared<ScriptedFactory>();
  std::unique_ptr<TaskModule> tasks;
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  vc::NotificationCenter center;
  std::shared_ptr<RecordingHolder> holder = std::make_shared<RecordingHolder>();
  std::unique_ptr<AppDelegate> delegate;
};

TEST_F(InstallerList, BlockedInstallersAreLeftOutAndTheFetchIsReported) {
  factory->script = [](ScriptedList& task) {
    task.result({product("14.2", "23C64"), product("13.6", "22G120"), product(std::nullopt, std::nullopt), nullptr});
  };
  delegate->addTaskModule();
  delegate->getOSList();
  // qWaitFor runs the event loop, which the hand-over to the main thread needs; a blocking wait
  // would hold it up.
  ASSERT_TRUE(QTest::qWaitFor([&] { return holder->lists.size() == 1; }, 5000));
  EXPECT_TRUE(holder->onMain);
  ASSERT_EQ(holder->lists[0].size(), 1u);  // "14.2_23C64" and "_" are blocked for Mac-BBB
  EXPECT_EQ(holder->lists[0][0]->osVersion, "13.6");
  auto sent = fetchReports();
  ASSERT_EQ(sent.size(), 1u);
  json attribute = vctest::ReportCapture::attribute(sent[0]);
  EXPECT_EQ(attribute["error"], "");
  EXPECT_EQ(attribute["result"].size(), 1u);
}

TEST_F(InstallerList, AFailureEmptiesTheListAndItsTextGoesIntoTheReport) {
  factory->script = [](ScriptedList& task) {
    task.fail(-0x1050009);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // reports are delivered from the pool
    task.result({product("14.2", "23C64")});  // all blocked: an empty list, still reported
  };
  delegate->addTaskModule();
  delegate->getOSList();
  // One hand-over comes from the failure and one from the result.
  ASSERT_TRUE(QTest::qWaitFor([&] { return holder->lists.size() == 2; }, 5000));
  EXPECT_TRUE(holder->lists[0].empty());
  EXPECT_TRUE(holder->lists[1].empty());
  auto sent = fetchReports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(vctest::ReportCapture::attribute(sent[0])["error"],
            "Failed to download macOS online probably because the network is offline");

  // A failure followed by nothing: an empty list and no report.
  factory->script = [](ScriptedList& task) {
    task.fail(-0x1050009);
    // An empty result counts as nothing found, unlike the blocked product above, which was found
    // and then filtered out. Both calls still hand over an empty list, so the count goes from 2 to
    // 4.
    task.result({});
  };
  delegate->getOSList();
  ASSERT_TRUE(QTest::qWaitFor([&] { return holder->lists.size() == 4; }, 5000));
  EXPECT_TRUE(fetchReports().empty());
}

}  // namespace
