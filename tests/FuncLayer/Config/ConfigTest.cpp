// The configuration file: written with defaults when missing or empty,
// defaults for every member the file lacks, and a log that can always start.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FuncLayer/Config/Config.h"
#include "FuncLayer/ScopedEnv.h"
#include "FuncLayer/Log/DailyFileLog.h"
#include "Platform/Paths.h"
#include "Platform/SystemLog.h"
#include "support/TempDir.h"

namespace {

// Points the user's folders into a temporary home for one test.
class ConfigTest : public ::testing::Test {
 protected:
  // With both XDG variables unset, the folders fall back to .config and .local/state under the
  // home folder, the places file() and defaultLog() spell out; an inherited value could move them
  // elsewhere.
  void SetUp() override {
    env_.set("VOLCRAFT_HOME", home_.path());
    env_.set("XDG_CONFIG_HOME", std::nullopt);
    env_.set("XDG_STATE_HOME", std::nullopt);
  }
  std::string file() const { return home_ / ".config/volcraft/Preferences/QMXconfig.ini"; }
  std::string defaultLog() const { return home_ / ".local/state/volcraft/Logs/QMXlog.txt"; }
  void write(const std::string& text) {
    ASSERT_TRUE(vc::Paths::makeFolders(home_ / ".config/volcraft/Preferences"));
    vctest::writeFile(file(), text);
  }
  void expectDefaults(const Config& config) {
    EXPECT_EQ(config.GetLogConfig().logPath, defaultLog());
    EXPECT_EQ(config.GetHomeLink(), Config::kDefaultHomeLink);
    EXPECT_EQ(config.GetAboutLink(), Config::kDefaultAboutLink);
    EXPECT_EQ(config.GetCheckUpdatesLink(), Config::kDefaultCheckUpdatesLink);
  }
  // Compares parsed JSON, so member order and spacing don't matter, while an extra, missing or
  // differing member fails.
  void expectDefaultFile() {
    const nlohmann::json saved = nlohmann::json::parse(vctest::readFile(file()));
    EXPECT_EQ(saved, (nlohmann::json{{"日志文件路径", defaultLog()},
                                     {"home链接", Config::kDefaultHomeLink},
                                     {"about链接", Config::kDefaultAboutLink},
                                     {"检查更新链接", Config::kDefaultCheckUpdatesLink}}));
  }

  // Members are destroyed in reverse order, so env_ goes first, while the temporary home it points
  // at still exists.
  vctest::TempDir home_;
  vctest::ScopedEnv env_;
};

TEST_F(ConfigTest, FirstStartWritesThePrettyFileWithDefaults) {
  vc::SystemLog::Capture console;
  Config config;
  EXPECT_TRUE(config.InitEnv());
  EXPECT_EQ(config.filePath(), file());
  expectDefaults(config);
  expectDefaultFile();
  const std::string text = vctest::readFile(file());
  EXPECT_NE(text.find("\n  \""), std::string::npos);       // indented
  EXPECT_NE(text.find("\"日志文件路径\""), std::string::npos);  // UTF-8, not escaped
  EXPECT_TRUE(console.contains("String saved to file at path: " + file()));
}

TEST_F(ConfigTest, MissingOrEmptyFileIsRewrittenWithDefaults) {
  // No bytes, only whitespace, and an object without members all count as empty. Each round has a
  // fresh Config, so no value carries over from the round before.
  for (const char* text : {"", "  \n\t", "{}", " { } "}) {
    SCOPED_TRACE(std::string("file holds: '") + text + "'");
    write(text);
    Config config;
    EXPECT_TRUE(config.InitEnv());
    expectDefaults(config);
    expectDefaultFile();
  }
}

TEST_F(ConfigTest, MembersTheFileLacksKeepTheirDefaults) {
  // One usable member is enough to keep the file as it is. The number 5 is no text, so the log
  // path falls back to its default, and the unknown member is ignored.
  const std::string text = R"({"home链接": "https://home.example", "日志文件路径": 5, "unknown": [1]})";
  write(text);
  Config config;
  EXPECT_TRUE(config.InitEnv());
  EXPECT_EQ(config.GetHomeLink(), "https://home.example");
  EXPECT_EQ(config.GetLogConfig().logPath, defaultLog());
  EXPECT_EQ(config.GetAboutLink(), Config::kDefaultAboutLink);
  EXPECT_EQ(vctest::readFile(file()), text);  // not rewritten

  // The same Config loads again. Empty text is judged by member: the log path falls back to its
  // default, the about link stays empty.
  write(R"({"日志文件路径": "", "about链接": ""})");
  EXPECT_TRUE(config.InitEnv());
  EXPECT_EQ(config.GetLogConfig().logPath, defaultLog());  // an empty path is no path
  EXPECT_EQ(config.GetAboutLink(), "");

  write(R"({"日志文件路径": "/somewhere/else.txt"})");
  EXPECT_TRUE(config.InitEnv());
  EXPECT_EQ(config.GetLogConfig().logPath, "/somewhere/else.txt");  // the file wins
}

TEST_F(ConfigTest, ArrayKeepsDefaultsAndGarbageFailsWithoutTouchingTheFile) {
  // An empty array loads too, but unlike {} it isn't replaced by the defaults.
  write("[]");
  Config config;
  EXPECT_TRUE(config.InitEnv());
  expectDefaults(config);
  EXPECT_EQ(vctest::readFile(file()), "[]");

  // The second and third are valid JSON, yet neither object nor array, so they fail like the
  // broken text and the bytes that are not UTF-8.
  for (const char* garbage : {"{not json", "\"a text\"", "42", "\xff\xfe"}) {
    write(garbage);
    EXPECT_FALSE(config.InitEnv()) << garbage;
    expectDefaults(config);
    EXPECT_EQ(vctest::readFile(file()), garbage);
  }
}

TEST_F(ConfigTest, EveryOutcomeLeavesALogPathTheLogCanStartAt) {
  // The result of InitEnv goes unchecked because "{garbage" makes it fail; the log path must be
  // set either way.
  for (const char* text : {"{}", "{garbage", "[]", R"({"about链接": 1})"}) {
    write(text);
    Config config;
    config.InitEnv();
    ASSERT_TRUE(config.GetLogConfig().logPath) << text;
    DailyFileLog log;
    EXPECT_TRUE(log.Init(*config.GetLogConfig().logPath)) << text;
  }
}

TEST_F(ConfigTest, UnwritableFolderFailsQuietly) {
  // A regular file in the folder's place stops its creation even for root, whom permission bits
  // would not hold back.
  vctest::writeFile(home_ / ".config", "a file where the folder should be");
  vc::SystemLog::Capture console;
  Config config;
  EXPECT_FALSE(config.InitEnv());
  expectDefaults(config);
  EXPECT_TRUE(console.contains("Error saving string to file at path: " + file()));
}

TEST(ConfigJson, TextAndDictionaryHelpers) {
  EXPECT_FALSE(Config::jsonStringWithDictionary(std::nullopt));
  EXPECT_FALSE(Config::jsonStringWithDictionary(nlohmann::json::object()));
  EXPECT_EQ(Config::jsonStringWithDictionary(nlohmann::json{{"a", 1}}), R"({"a":1})");
  EXPECT_FALSE(Config::jsonDictWithString(std::nullopt));
  EXPECT_FALSE(Config::jsonDictWithString(std::string()));
  // The inner {true} builds an array, and a pair that starts with text turns the outer braces into
  // an object.
  EXPECT_EQ(Config::jsonDictWithString(std::string(R"({"b":[true]})")), (nlohmann::json{{"b", {true}}}));
  vc::SystemLog::Capture console;
  EXPECT_FALSE(Config::jsonDictWithString(std::string("{oops")));
  EXPECT_TRUE(console.contains("json解析失败："));
}

}  // namespace
