/*
 * Writes a JSON document to a temporary file, lets a VxqFirebaseMan client read it through a
 * RemoteConfigClient, and asks the TwkOnlineFireBaseCfg facade on that client for addresses and
 * for the installer block list. Remote owns this chain. A test either calls fetched(), which
 * initialises the client before handing out the facade, or starts the fetch through the facade and
 * waits for the callback. The last two tests stand apart: one reads the machine identity from a
 * simulated Mac, the other loads OnlineServicesSettings from files and JSON values.
 */
#include "LogicalLayer/ConfigModule/TwkOnlineFireBaseCfg.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "LogicalLayer/ConfigModule/OnlineServicesSettings.h"
#include "LogicalLayer/ConfigModule/firebaseonlineconfig/RemoteConfigClient.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Remote configuration read from a file holding `document`.
class Remote {
 public:
  // Building a Remote fetches nothing: the configuration is read once fetched() or
  // startFetchFireBase() is called.
  explicit Remote(const json& document, MachineIdentity machine = {}) {
    vctest::writeFile(tmp / "config.json", document.dump());
    VxqFirebaseMan::Environment env;
    const std::string source = tmp / "config.json";
    // Captures the path by value, because the factory runs after this constructor's locals are
    // gone.
    env.createConfig = [source] { return std::make_unique<RemoteConfigClient>(RemoteConfigClient::Options{source}); };
    env.dataFolder = [this] { return tmp / "data"; };
    client = std::make_unique<VxqFirebaseMan>(env);
    TwkOnlineFireBaseCfg::Environment facadeEnv;
    // The facade gets a plain pointer; ownership stays with Remote.
    facadeEnv.client = client.get();
    facadeEnv.machine = [machine] { return machine; };
    facade = std::make_unique<TwkOnlineFireBaseCfg>(facadeEnv);
  }
  TwkOnlineFireBaseCfg& fetched() {
    // EXPECT and not ASSERT, since gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(client->VxqInitFirebase());
    return *facade;
  }

  vctest::ReportCapture capture;  // keeps the set-up reports on the machine
  vctest::TempDir tmp;
  // Must stay declared before facade and after tmp: members are destroyed in reverse order, so the
  // facade goes before the client it points to, and the folder goes last.
  std::unique_ptr<VxqFirebaseMan> client;
  std::unique_ptr<TwkOnlineFireBaseCfg> facade;
};

// With an empty document, two of the addresses come from constants and the other two are empty. A
// configured value may be a plain text, which serves the language asked for, or an object looked
// up by language name, as url_home is here.
TEST(TwkOnlineFireBaseCfg, AddressesFallBackToTheBuiltInOnes) {
  Remote bare(json::object());
  TwkOnlineFireBaseCfg& none = bare.fetched();
  EXPECT_EQ(none.getCheckUpdateUrl("English"), TwkOnlineFireBaseCfg::kCheckUpdateUrl);
  EXPECT_EQ(none.getHomePageUrl("English"), "");
  EXPECT_EQ(none.getPrivacyPolicyUrl("English"), "");
  EXPECT_EQ(none.getPgrReferPage("English"), TwkOnlineFireBaseCfg::kPgrReferPage);

  Remote set({{"url_check_update", "https://example.com/u.ini"},
              {"url_home", {{"English", "https://example.com/"}}},
              {"url_pgr_refer_page", "https://example.com/pgr/"}});
  TwkOnlineFireBaseCfg& configured = set.fetched();
  EXPECT_EQ(configured.getCheckUpdateUrl("English"), "https://example.com/u.ini");
  EXPECT_EQ(configured.getHomePageUrl("English"), "https://example.com/");
  EXPECT_EQ(configured.getPgrReferPage("English"), "https://example.com/pgr/");
}

// An entry is found under Version, an underscore and Build, so 14.2 and 23C64 give "14.2_23C64".
// It blocks the installer when its comma-separated ids name this machine's board or device,
// whatever the letter case and surrounding white space.
TEST(TwkOnlineFireBaseCfg, TheBlockListFiltersInstallersForThisMac) {
  const json list = json::array({
      {{"Name", "macOS Sonoma"}, {"Version", "14.2"}, {"Build", "23C64"}, {"board-id", "Mac-AAA,mac-bbb"}},
      {{"Version", "13.6"}, {"Build", "22G120"}, {"device-id", "J999AP, J152FAP"}},
      {{"Version", "12.7"}, {"Build", "21H1015"}},
      {{"Version", "11.7"}, {"Build", "20G1427"}, {"board-id", "Mac-BBB"}},
      {{"Version", "11.7"}, {"Build", "20G1427"}, {"board-id", "Mac-OTHER"}},  // the later one counts
      {{"Version", "10.15"}, {"Build", "19H15"}, {"board-id", 42}, {"device-id", json::array({"J152FAP"})}},
      "not an object",
      {{"Version", "15.0"}, {"Build", "24A335"}, {"board-id", "  Mac-BBB\t, "}},
  });
  Remote remote(json{{"json_macoscreator_blacklist", list}}, MachineIdentity{"Mac-BBB", "J152FAP"});
  TwkOnlineFireBaseCfg& cfg = remote.fetched();
  const std::pair<const char*, bool> cases[] = {
      {"14.2_23C64", true},       // board id in another letter case
      {"13.6_22G120", true},      // device id after a comma and a blank
      {"12.7_21H1015", false},    // lists neither
      {"11.7_20G1427", false},    // a later entry replaced the one naming this Mac
      {"10.15_19H15", false},     // fields that are not texts name nobody
      {"15.0_24A335", true},      // white space around the id
      {"9.9_X", false},           // no entry
      {"_", false},
  };
  for (const auto& [key, blocked] : cases) EXPECT_EQ(cfg.isCurOsCompatibaleFilterByFireBaseCfg(key), blocked) << key;

  const auto entries = cfg.getOsBalckList();
  ASSERT_TRUE(entries);
  // Eight elements, less the text that is no object, less one because both 11.7 entries share a
  // key: 6. The 10.15 entry stays in the map although its ids are unusable.
  EXPECT_EQ(entries->size(), 6u);
  EXPECT_EQ(entries->at("14.2_23C64").osName, "macOS Sonoma");
  // The stored ids are split at the comma and keep the blank, so the comparison has to disregard
  // it for 13.6_22G120 to be blocked.
  EXPECT_EQ(entries->at("13.6_22G120").deviceIdArray, (std::vector<std::string>{"J999AP", " J152FAP"}));

  // Without a board id the device id decides alone: it matches 13.6 in lower case, while 14.2
  // lists board ids and therefore passes.
  Remote onlyDevice(json{{"json_macoscreator_blacklist", list}}, MachineIdentity{std::nullopt, "j152fap"});
  EXPECT_TRUE(onlyDevice.fetched().isCurOsCompatibaleFilterByFireBaseCfg("13.6_22G120"));
  EXPECT_FALSE(onlyDevice.facade->isCurOsCompatibaleFilterByFireBaseCfg("14.2_23C64"));

  // Null, an object and a text are no lists: there is no block list then, and installers pass the
  // filter.
  for (const json& odd : {json(), json{{"a", 1}}, json("text")}) {
    Remote notAList(json{{"json_macoscreator_blacklist", odd}}, MachineIdentity{"Mac-BBB", "J152FAP"});
    EXPECT_FALSE(notAList.fetched().getOsBalckList()) << odd;
    EXPECT_FALSE(notAList.facade->isCurOsCompatibaleFilterByFireBaseCfg("14.2_23C64"));
  }
}

TEST(TwkOnlineFireBaseCfg, StartFetchAnswersOnceOffTheCallersThread) {
  Remote remote(json{{"url_home", "https://example.com/"}});
  std::mutex m;
  std::condition_variable done;
  // Filled on the callback's thread and read on this one, so both sides hold m.
  std::vector<std::pair<bool, std::thread::id>> answers;
  // Set before the fetch starts, so that a quick answer finds its receiver.
  remote.facade->setCallBack([&](bool fetched) {
    std::lock_guard lock(m);
    answers.push_back({fetched, std::this_thread::get_id()});
    done.notify_all();
  });
  EXPECT_TRUE(remote.facade->pBlockForFireBase());
  remote.facade->startFetchFireBase();
  std::unique_lock lock(m);
  // The predicate is checked before waiting, so an answer that came before this line is not
  // missed.
  ASSERT_TRUE(done.wait_for(lock, 10s, [&] { return !answers.empty(); }));
  // A second callback would block on m while this thread held it, and the size check below could
  // not see it.
  lock.unlock();
  std::this_thread::sleep_for(50ms);  // room for a second answer to show
  lock.lock();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].first);
  EXPECT_NE(answers[0].second, std::this_thread::get_id());
  // The test does not call fetched(), so this value shows that the fetch started by the facade
  // filled the client.
  EXPECT_EQ(remote.facade->getHomePageUrl("English"), "https://example.com/");
}

TEST(MachineIdentity, ReadsTheSimulatedMacsRegistry) {
  // current() takes no argument, so the simulated machine has to be set up before it is called.
  vctest::MacsimMachine machine(vctest::MacsimMachine::Kind::Empty);
  const MachineIdentity identity = MachineIdentity::current();
  EXPECT_EQ(identity.boardId, "Mac-E1008331FDC96864");
  EXPECT_EQ(identity.deviceId, "J152FAP");
}

// A missing file, broken JSON, an unknown sink name and an https sink without an address all end
// in ReportSink::None instead of an error.
TEST(OnlineServicesSettings, NothingIsSentOrFetchedUnlessConfigured) {
  vctest::TempDir tmp;
  EXPECT_EQ(OnlineServicesSettings::load(tmp / "missing.json").reportSink, OnlineServicesSettings::ReportSink::None);
  vctest::writeFile(tmp / "bad.json", "{ not json");
  const OnlineServicesSettings bad = OnlineServicesSettings::load(tmp / "bad.json");
  EXPECT_EQ(bad.reportSink, OnlineServicesSettings::ReportSink::None);
  EXPECT_EQ(bad.remoteConfigSource, "");

  const auto sinkOf = [](const json& reports) { return OnlineServicesSettings::fromJson({{"usageReports", reports}}); };
  EXPECT_EQ(sinkOf({{"sink", "https"}}).reportSink, OnlineServicesSettings::ReportSink::None);  // no address
  EXPECT_EQ(sinkOf({{"sink", "carrier pigeon"}}).reportSink, OnlineServicesSettings::ReportSink::None);
  EXPECT_EQ(sinkOf({{"sink", "https"}, {"url", "https://r.example/"}}).reportSink,
            OnlineServicesSettings::ReportSink::Https);
  // The file sink needs no path: a default one is filled in, of which the test fixes the file name
  // but not the folder.
  const OnlineServicesSettings file = sinkOf({{"sink", "file"}});
  EXPECT_EQ(file.reportSink, OnlineServicesSettings::ReportSink::JsonLines);
  EXPECT_NE(file.reportFile.find("UsageReports.jsonl"), std::string::npos);

  vctest::writeFile(tmp / "all.json", json{{"remoteConfig", {{"source", "/etc/volcraft.json"}}},
                                           {"updateCheck", {{"url", "https://u.example/i.ini"}}}}
                                          .dump());
  const OnlineServicesSettings all = OnlineServicesSettings::load(tmp / "all.json");
  EXPECT_EQ(all.remoteConfigSource, "/etc/volcraft.json");
  EXPECT_EQ(all.updateUrl, "https://u.example/i.ini");
}

}  // namespace
