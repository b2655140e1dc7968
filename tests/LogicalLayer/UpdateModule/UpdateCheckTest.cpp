/*
 * Checks how an update is found, from the order of two version strings through the parsing of the
 * INI text to the one answer a check gives. The manager gets its address, reachability test, app
 * version and timeout from an Environment, which lets the tests put a loopback server or a local
 * file in place of the real service. Answers arrive through a callback that must be set before the
 * check starts. The Answers helper collects them under a lock and makes the test wait, so a
 * missing or a second answer fails.
 */
#include "LogicalLayer/UpdateModule/TwkUpdateMan.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "LogicalLayer/UpdateModule/VersionOrder.h"
#include "Platform/SystemLog.h"
#include "support/LoopbackServer.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using vctest::LoopbackServer;
using Reply = LoopbackServer::Reply;

TEST(VersionOrder, DigitRunsCompareByValue) {
  // 13.9 comes before 13.10 because 9 is less than 10, and 1.01 equals 1.1 because leading zeros
  // carry no value. A string that merely continues the other is the later one, as with 1.2 and
  // 1.2.0. The twenty-digit run exceeds a 64-bit integer, so the comparison cannot rest on
  // converting to one.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"13.9", "13.10", -1}, {"2.0", "1.99", 1},      {"1.2", "1.2.0", -1}, {"1.2.0", "1.2.0", 0},
      {"1.01", "1.1", 0},    {"1.2a", "1.2b", -1},    {"", "0", -1},         {"1.0", "", 1},
      {"99999999999999999999.1", "99999999999999999999.2", -1}, {"10", "9", 1},
  };
  for (const auto& [a, b, order] : cases) {
    EXPECT_EQ(VersionOrder::compare(a, b), order) << a << " vs " << b;
    // Swapping the arguments must flip the sign, which catches a rule that looks at one side only.
    EXPECT_EQ(VersionOrder::compare(b, a), -order) << b << " vs " << a;
  }
}

TEST(UpdateIniFile, ReadsSectionsAsTheFileGivesThem) {
  const auto sections = UpdateIniFile::parse(
      "Stray=before any section\r\n"
      "[VERSION]\r\n"
      "  URL = https://example.com/get?a=1&b=2\r\n"
      "; Product Version=0.0.1\n"
      "Description=\"Faster scans.\"\n"
      "no equals sign here\n"
      "\n"
      "[English]\n"
      "Description=\"Only a start quote\n"
      "[VERSION]\n"
      "Product Version=13.10\n"
      "Product Version=13.11\n");
  ASSERT_TRUE(sections.count("VERSION"));
  const auto& version = sections.at("VERSION");
  // Replaced means not merged: URL and Description of the first section are gone. Within one
  // section the later line wins, so 13.11 stands and 13.10 does not.
  EXPECT_EQ(version, (UpdateIniFile::Section{{"Product Version", "13.11"}}));  // the second section replaced the first
  // parse() leaves quotes in place; removing them is a separate step, which also accepts a quote
  // on one side only.
  EXPECT_EQ(sections.at("English").at("Description"), "\"Only a start quote");
  EXPECT_EQ(UpdateIniFile::withoutOuterQuotes("\"Only a start quote"), "Only a start quote");
  EXPECT_EQ(UpdateIniFile::withoutOuterQuotes("\"both\""), "both");
  // A lone quote is both first and last character and must be removed just once.
  EXPECT_EQ(UpdateIniFile::withoutOuterQuotes("\""), "");
  // Just VERSION and English: the line ahead of the first header creates no section of its own.
  EXPECT_EQ(sections.size(), 2u);

  const auto first = UpdateIniFile::parse("[VERSION]\nURL= https://example.com/get?a=1&b=2\n");
  // The line is split at its first equals sign, so those inside the query string stay in the
  // value.
  EXPECT_EQ(first.at("VERSION").at("URL"), " https://example.com/get?a=1&b=2");  // the value is kept as written
}

// Every answer the manager gives, with a wait for the first.
class Answers {
 public:
  struct Answer {
    int32_t code;
    bool newer;
    std::optional<TwkAppVerInfo> info;
  };
  TwkUpdateMan::UpdateCallback callback() {
    // Captures this, so the Answers object must still exist when a check answers.
    return [this](int32_t code, bool newer, std::optional<TwkAppVerInfo> info) {
      std::lock_guard lock(m_);
      answers_.push_back({code, newer, std::move(info)});
      changed_.notify_all();
    };
  }
  // The one answer, after waiting a little longer for a second one that must not come.
  std::optional<Answer> only() {
    std::unique_lock lock(m_);
    // Nothing within 20 seconds gives nullopt, which the tests turn into a failure with
    // ASSERT_TRUE.
    if (!changed_.wait_for(lock, 20s, [&] { return !answers_.empty(); })) return std::nullopt;
    changed_.wait_for(lock, 100ms, [&] { return answers_.size() > 1; });
    EXPECT_EQ(answers_.size(), 1u);
    // Empties the list, so the same object can wait for the answer to a following check.
    return std::exchange(answers_, {}).front();
  }

 private:
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

const char* const kNewer =
    "[VERSION]\nURL=https://example.com/download?v=13.10&os=mac\nProduct Version=13.10\n"
    "Description=\"Fixes.\"\n[English]\nDescription=\"English notes.\"\n[Deutsch]\nURL=x\n";

TEST(UpdateCheck, EveryCheckAnswersOnce) {
  struct Case {
    const char* name;
    std::optional<Reply> reply;  // nothing: no server
    std::string appVersion;
    int32_t code;
    bool newer;
  };
  // The failing cases mostly run as version 1.0, below the 99 in the text that is not INI, so
  // newer stays false because the check failed and not because the app is up to date. The slow
  // reply takes 10 s against a timeout of 500 ms.
  const Case cases[] = {
      {"newer", Reply{200, kNewer}, "13.9", TwkUpdateMan::kCheckDone, true},
      {"same", Reply{200, kNewer}, "13.10", TwkUpdateMan::kCheckDone, false},
      {"older", Reply{200, kNewer}, "14.0", TwkUpdateMan::kCheckDone, false},
      {"not INI", Reply{200, "{\"version\": \"99\"}"}, "1.0", TwkUpdateMan::kNoVersionInfo, false},
      {"no version", Reply{200, "[VERSION]\nURL=https://example.com/\n"}, "1.0", TwkUpdateMan::kNoVersionInfo, false},
      {"not text", Reply{200, "[VERSION]\nProduct Version=\xff\xfe\n"}, "1.0", TwkUpdateMan::kFileUnreadable, false},
      {"not found", Reply{404, "missing"}, "1.0", TwkUpdateMan::kServiceUnreachable, false},
      {"too slow", Reply{200, kNewer, 10s}, "1.0", TwkUpdateMan::kServiceUnreachable, false},
      {"no server", std::nullopt, "1.0", TwkUpdateMan::kServiceUnreachable, false},
  };
  for (const Case& c : cases) {
    LoopbackServer server;
    if (c.reply) server.setScript([reply = *c.reply](const LoopbackServer::Request&, size_t) { return reply; });
    const std::string address = c.reply ? server.url("/update/qmx/qmx_update.ini")
                                         : "http://127.0.0.1:" + std::to_string(LoopbackServer::deadPort()) + "/u.ini";
    TwkUpdateMan::Environment env;
    env.address = [address](const std::string&) { return address; };
    env.appVersion = c.appVersion;
    env.timeout = 500ms;
    // Reachability is answered with yes, so kServiceUnreachable has to come from the request
    // itself.
    env.reachable = [](const std::string&) { return true; };
    TwkUpdateMan manager(env);
    Answers answers;
    manager.setPBlockForCheckUpdate(answers.callback());
    manager.checkUpdate("English");
    const auto answer = answers.only();
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->code, c.code) << c.name;
    EXPECT_EQ(answer->newer, c.newer) << c.name;
    // The details come with each completed check, even when the app is already current, and with
    // no failed one.
    EXPECT_EQ(answer->info.has_value(), c.code == TwkUpdateMan::kCheckDone) << c.name;
    if (c.code == TwkUpdateMan::kCheckDone) {
      EXPECT_EQ(answer->info->m_strAppVer, "13.10");
      // The language section's text takes precedence over the "Fixes." in VERSION.
      EXPECT_EQ(answer->info->m_strVerDesc, "English notes.");
      EXPECT_EQ(answer->info->m_strUrl, "https://example.com/download?v=13.10&os=mac");
      EXPECT_EQ(answer->info->m_strAppBuild, "Unknown");
    }
  }
}

TEST(UpdateCheck, ALocalFileAndTheLanguageSection) {
  vctest::TempDir tmp;
  vctest::writeFile(tmp / "update.ini", kNewer);
  TwkUpdateMan::Environment env;
  env.appVersion = "1.0";
  TwkUpdateMan manager(env);
  Answers answers;
  manager.setPBlockForCheckUpdate(answers.callback());

  manager.handleCheckUpdateResult(tmp / "update.ini", "Deutsch");  // a language section without a description
  auto answer = answers.only();
  ASSERT_TRUE(answer && answer->info);
  // The Deutsch section exists but holds only a URL, so the description falls back to the one in
  // VERSION.
  EXPECT_EQ(answer->info->m_strVerDesc, "Fixes.");

  manager.handleCheckUpdateResult(tmp / "missing.ini", "English");
  answer = answers.only();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, TwkUpdateMan::kFileUnreadable);
  EXPECT_FALSE(answer->info);

  // The address may be a plain path: the check then reads the file, and 13.10 is newer than 1.0.
  env.address = [&](const std::string&) { return tmp / "update.ini"; };
  TwkUpdateMan fromFile(env);
  fromFile.setPBlockForCheckUpdate(answers.callback());
  fromFile.checkUpdate("English");
  answer = answers.only();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->newer);
}

TEST(UpdateCheck, NoNetworkOrNoAddressStillAnswers) {
  for (const bool hasAddress : {false, true}) {
    TwkUpdateMan::Environment env;
    env.address = [hasAddress](const std::string&) { return hasAddress ? "https://update.example/u.ini" : ""; };
    env.reachable = [](const std::string&) { return false; };  // and so nothing leaves the machine
    TwkUpdateMan manager(env);
    Answers answers;
    manager.setPBlockForCheckUpdate(answers.callback());
    manager.checkUpdate("English");
    const auto answer = answers.only();
    ASSERT_TRUE(answer);
    // With neither address nor network the answer is kNoAddress, so the missing address takes
    // precedence.
    EXPECT_EQ(answer->code, hasAddress ? TwkUpdateMan::kServiceUnreachable : TwkUpdateMan::kNoAddress);
  }
}

TEST(UpdateCheck, WithNothingConfiguredNobodyIsAsked) {
  vctest::MacsimMachine machine(vctest::MacsimMachine::Kind::Empty);  // a fresh, empty Preferences folder
  vc::SystemLog::Capture log;
  TwkUpdateMan::Environment env;
  env.reachable = [](const std::string& address) {
    // Being called at all fails the test, whatever is returned: without an address there is
    // nothing to probe.
    ADD_FAILURE() << "asked for " << address;
    return false;
  };
  TwkUpdateMan manager(env);
  Answers answers;
  manager.setPBlockForCheckUpdate(answers.callback());
  manager.checkUpdate("English");
  const auto answer = answers.only();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, TwkUpdateMan::kNoAddress);
  EXPECT_TRUE(log.contains("no update address is configured"));
}

TEST(UpdateCheck, ChecksStillRunningAnswerWhenTheManagerGoes) {
  LoopbackServer server;
  server.setScript([](const LoopbackServer::Request&, size_t) { return Reply{200, kNewer, 0ms, true}; });
  // Declared outside the inner block so that it outlives the manager, whose destruction brings the
  // answer.
  Answers answers;
  {
    TwkUpdateMan::Environment env;
    env.address = [&](const std::string&) { return server.url("/u.ini"); };
    env.reachable = [](const std::string&) { return true; };
    // Longer than the 20 seconds only() waits, so the answer cannot be a timeout in disguise.
    env.timeout = 60s;
    TwkUpdateMan manager(env);
    manager.setPBlockForCheckUpdate(answers.callback());
    manager.checkUpdate("English");
    // Makes sure the check is under way before the manager goes out of scope.
    ASSERT_TRUE(server.waitForRequests(1, 10s));
  }
  const auto answer = answers.only();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->code, TwkUpdateMan::kCheckStopped);
}

}  // namespace
