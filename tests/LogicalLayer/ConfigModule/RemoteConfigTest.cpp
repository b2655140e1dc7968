#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <future>
#include <thread>

#include "LogicalLayer/ConfigModule/VxqFirebaseMan.h"
#include "LogicalLayer/ConfigModule/firebaseonlineconfig/RemoteConfigClient.h"
#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;
using vctest::LoopbackServer;
using vctest::ReportCapture;

// Queries pass a name without its prefix: VxqQueryUrl with "home" reads url_home, VxqQueryEnable
// with "beta" reads switcher_beta, and long and string values are stored under value_.
const json kDocument = {
    {"url_home", {{"English", "https://example.com/en/"}, {"default", "https://example.com/"}}},
    {"url_privacy", "https://example.com/privacy"},
    {"json_macoscreator_blacklist", json::array({{{"Version", "14.2"}, {"Build", "23C64"}}})},
    {"json_broken", "not json ["},
    {"switcher_beta", true},
    {"value_retries", 7},
    {"value_motto", "hello"},
};

// Gives an empty string if the folder cannot be read.
std::string workingFolder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

class RemoteConfigTest : public ::testing::Test {
 protected:
  // Answers with the good document unless a test sets another reply, so a test about failures can
  // start from a working fetch.
  RemoteConfigTest() { server.replyAlways(200, kDocument.dump()); }

  // A client as the application makes it, reading from `source`.
  std::unique_ptr<VxqFirebaseMan> client(std::string source, bool reachable = true) {
    VxqFirebaseMan::Environment env;
    // Called when the manager sets itself up. The source may be a URL, a file path or an empty
    // string, and is captured by value because the parameter ends with this call.
    env.createConfig = [source] { return std::make_unique<RemoteConfigClient>(RemoteConfigClient::Options{source}); };
    env.dataFolder = [this] { return dataFolder(); };
    env.reachable = [reachable] { return reachable; };
    auto made = std::make_unique<VxqFirebaseMan>(env);
    // Collects an answer for each attempt, so tests can check how many there were as well as what
    // they said.
    made->VxqSetCallBack([this](bool fetched) { answers.push_back(fetched); });
    return made;
  }
  std::string dataFolder() const { return tmp / "Application Support/Tarnwick Volcraft"; }
  std::string kept() const { return vctest::readFile(dataFolder() + "/firebasefetch"); }
  // Activity and "result" of every report sent so far.
  std::vector<std::string> outcomes() {
    std::vector<std::string> out;
    // take() hands over what has come in since the last call, so a test that loops sees just the
    // reports of its own round.
    for (const auto& r : capture.take()) out.push_back(r.activity + " " + ReportCapture::attribute(r)["result"].get<std::string>());
    return out;
  }

  vctest::TempDir tmp;
  LoopbackServer server;
  ReportCapture capture;
  std::vector<bool> answers;
};

TEST_F(RemoteConfigTest, AFetchTakesTheConfigurationAndKeepsACopy) {
  const std::string before = workingFolder();
  auto man = client(server.url("/config.json"));
  EXPECT_TRUE(man->VxqInitFirebase());
  EXPECT_EQ(answers, std::vector<bool>{true});
  // Set-up must leave the working folder of the whole process as it found it.
  EXPECT_EQ(workingFolder(), before);
  EXPECT_EQ(server.requests().size(), 1u);
  // Compared as parsed JSON, so spacing and key order in the file do not matter.
  EXPECT_EQ(json::parse(kept()), kDocument);
  EXPECT_EQ(outcomes(),
            (std::vector<std::string>{"Result_RemoteConfig_Init sucess", "Result_RemoteConfig_Fetch sucess"}));

  EXPECT_EQ(man->VxqQueryUrl("home", "English"), "https://example.com/en/");
  EXPECT_EQ(man->VxqQueryUrl("home", "German"), "https://example.com/");  // no German: the default
  // This value is plain text and not a table of languages, so every language gets the same
  // address.
  EXPECT_EQ(man->VxqQueryUrl("privacy", "German"), "https://example.com/privacy");
  EXPECT_EQ(man->VxqQueryUrl("nothing", "English"), "");
  EXPECT_TRUE(man->VxqQueryEnable("beta"));
  // Missing, so the caller's own default comes back.
  EXPECT_TRUE(man->VxqQueryEnable("missing", true));
  EXPECT_EQ(man->VxqQueryLongValue("retries"), 7);
  EXPECT_EQ(man->VxqQueryLongValue("missing", 5), 5);
  EXPECT_EQ(man->VxqQueryLongValue("motto", 5), 5);  // a text is no integer
  EXPECT_EQ(man->VxqQueryStringValue("motto"), "hello");
  EXPECT_EQ(man->VxqQueryJsonValue("macoscreator_blacklist"), kDocument["json_macoscreator_blacklist"]);
  // The value is a string whose text does not parse as JSON.
  EXPECT_FALSE(man->VxqQueryJsonValue("broken"));
  EXPECT_FALSE(man->VxqQueryJsonValue(""));
}

TEST_F(RemoteConfigTest, FailedAndMalformedFetchesKeepTheLastGoodValues) {
  auto man = client(server.url("/config.json"));
  ASSERT_TRUE(man->VxqInitFirebase());
  const std::string good = kept();
  // Each reply must be refused: an error status even with a good body, then with status 200 a
  // document cut short, an array where an object is needed, an empty body, and bytes that are not
  // UTF-8.
  const std::pair<int, std::string> bad[] = {
      {500, kDocument.dump()}, {404, ""}, {200, "{\"url_home\": "}, {200, "[1, 2]"}, {200, ""}, {200, "\xff\xfe"}};
  for (const auto& [status, body] : bad) {
    server.replyAlways(status, body);
    EXPECT_FALSE(man->VxqInitFirebase()) << status << " " << body;
    EXPECT_EQ(man->VxqQueryUrl("home", "English"), "https://example.com/en/") << body;
    // The kept file must not be touched by a failed fetch, not even rewritten with other spacing.
    EXPECT_EQ(kept(), good);
  }
  // One true for the good fetch, then a false for each of the six bad replies.
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false, false, false, false, false}));
  const auto reports = outcomes();
  EXPECT_EQ(reports.back(), "Result_RemoteConfig_Fetch fail");

  // After a restart with the source gone, the kept copy still answers.
  auto restarted = client("http://127.0.0.1:" + std::to_string(LoopbackServer::deadPort()) + "/config.json");
  // The fetch fails, but the new client has the same data folder and reads the copy the first one
  // left there.
  EXPECT_FALSE(restarted->VxqInitFirebase());
  EXPECT_EQ(restarted->VxqQueryUrl("home", "English"), "https://example.com/en/");
  EXPECT_EQ(restarted->VxqQueryLongValue("retries"), 7);
}

TEST_F(RemoteConfigTest, WithoutASourceOrNetworkNothingIsFetched) {
  // The first round has a network but no source, the second a source but no network.
  for (const bool configured : {false, true}) {
    auto man = client(configured ? server.url("/config.json") : "", /*reachable=*/!configured);
    EXPECT_FALSE(man->VxqInitFirebase());
    // Setting up the library succeeds in both rounds; it is the fetch that is reported as failed.
    EXPECT_EQ(outcomes(), (std::vector<std::string>{"Result_RemoteConfig_Init sucess",
                                                    "Result_RemoteConfig_Fetch fail"}));
  }
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  // The server's URL was configured in the second round, so this shows that reachability is asked
  // before a request goes out.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(json::parse(kept()), json::object());  // the library's files exist from the first set-up
}

// Counts the library calls, answers nothing.
class CountingConfig : public IFireBaseConfig {
 public:
  // Holds a reference to the test's counter, because the manager owns this object and the test has
  // no other way to look into it.
  explicit CountingConfig(std::atomic<int>& calls) : calls_(calls) {}
  // The comma operator counts the call first and then gives false, so set-up fails here.
  bool init(const char*) override { return ++calls_, false; }
  int getString(const char*, char*, size_t, const char*) override { return ++calls_, 0; }
  bool getLong(const char*, int64_t*, void*) override { return ++calls_, false; }
  bool getBool(const char*, uint8_t*, void*) override { return ++calls_, false; }
  bool fetch() override { return ++calls_, false; }

 private:
  std::atomic<int>& calls_;
};

TEST_F(RemoteConfigTest, SetUpFailuresAnswerOnceAndQueriesKeepTheirDefaults) {
  VxqFirebaseMan::Environment env;
  // No library object at all: set-up must report this and answer the callback, and queries must
  // still work without one.
  env.createConfig = [] { return nullptr; };
  env.dataFolder = [this] { return dataFolder(); };
  VxqFirebaseMan none(env);
  none.VxqSetCallBack([this](bool fetched) { answers.push_back(fetched); });
  EXPECT_FALSE(none.VxqInitFirebase());
  EXPECT_EQ(ReportCapture::attribute(capture.only())["error"], "create_config failed.");
  EXPECT_EQ(none.VxqQueryUrl("home", "English"), "");
  EXPECT_TRUE(none.VxqQueryEnable("beta", true));

  std::atomic<int> calls{0};
  // This time the object exists but its init fails, which carries a different error text.
  env.createConfig = [&calls] { return std::make_unique<CountingConfig>(calls); };
  VxqFirebaseMan failing(env);
  failing.VxqSetCallBack([this](bool fetched) { answers.push_back(fetched); });
  EXPECT_FALSE(failing.VxqInitFirebase());
  EXPECT_EQ(ReportCapture::attribute(capture.only())["error"], "_szFireBase->init failed");
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  // Taken as a starting point, so the check does not depend on how many calls set-up itself makes.
  const int afterInit = calls;
  EXPECT_EQ(failing.VxqQueryUrl("", "English"), "");
  EXPECT_EQ(failing.VxqQueryLongValue("", 3), 3);
  EXPECT_EQ(calls, afterInit);  // an empty name never reaches the library
}

// The application may quit while the start-up fetch waits on a slow source.
TEST_F(RemoteConfigTest, DestroyingTheClientStopsItsFetchAndDropsTheLateAnswer) {
  // The closing true holds the reply back until release() is called, which leaves the fetch
  // waiting.
  server.setScript([](const LoopbackServer::Request&, std::size_t) { return LoopbackServer::Reply(200, "{}", {}, true); });
  VxqFirebaseMan::Environment env;
  RemoteConfigClient::Options options{server.url("/config.json")};
  options.timeout = std::chrono::minutes(10);  // only a stop ends the request
  env.createConfig = [options] { return std::make_unique<RemoteConfigClient>(options); };
  env.dataFolder = [this] { return dataFolder(); };
  env.reachable = [] { return true; };
  auto man = std::make_unique<VxqFirebaseMan>(env);
  std::atomic<int> calls{0};
  man->VxqSetCallBack([&calls](bool) { ++calls; });
  // Taken while the client exists and run again after it has gone, so the job must be able to tell
  // that its client is no longer there.
  const std::function<void()> job = man->initJob();
  std::thread worker(job);
  // Once the request has arrived the worker is known to be inside the fetch, so the client is
  // destroyed in the middle of it and not before.
  ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(20)));

  // Destroyed on another thread, so that a destructor that waits for the source shows up as a
  // timeout after 60 seconds and does not hang the test here.
  auto destroyed = std::async(std::launch::async, [&man] { man.reset(); });
  const bool stopped = destroyed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // Comes before the check and the joins: if the fetch was not stopped, this lets it finish, so
  // the two waits below can return.
  server.release();  // a fetch that was not stopped answers now, after the client
  EXPECT_TRUE(stopped) << "destroying the client waited for the source";
  destroyed.wait();
  worker.join();
  EXPECT_EQ(calls, 0);

  job();  // queued before the client went, run after: does nothing
  // Still the one request from before, so the late job did not reach the server.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(calls, 0);
}

TEST_F(RemoteConfigTest, AValueLongerThanTheBufferIsAbsent) {
  const std::string file = tmp / "config.json";
  // As text the array takes 9000 characters plus two brackets and two quotes, 9004 in all; the
  // address takes 5000.
  vctest::writeFile(file, json{{"json_big", json::array({std::string(9000, 'x')})},
                               {"url_long", std::string(5000, 'u')}}.dump());
  auto man = client(file);
  ASSERT_TRUE(man->VxqInitFirebase());  // a file source needs no network
  // A value that does not fit counts as missing and is not cut short, since part of a JSON text or
  // an address would be of no use.
  EXPECT_FALSE(man->VxqQueryJsonValue("big"));
  EXPECT_EQ(man->VxqQueryUrl("long", "English"), "");

  // Asks the library directly, with a buffer size chosen here and no manager in between.
  RemoteConfigClient library({file});
  ASSERT_TRUE(library.init(dataFolder().c_str()));
  // Filled with a known character, so a single byte written would show. There is no closing zero,
  // which is why the comparison below gives the length.
  char small[4] = {'?', '?', '?', '?'};
  EXPECT_EQ(library.getString("url_long", small, sizeof small, nullptr), 0);
  EXPECT_EQ(std::string(small, 4), "????");  // nothing written past or into it
}

}  // namespace
