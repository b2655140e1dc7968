// The daily log: file names, rollover at 01:00 with an injected clock,
// levels, appending, and start-up failures that lose the log only.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <thread>

#include "FuncLayer/Log/DailyFileLog.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::system_clock;
namespace fs = std::filesystem;

// A local wall-clock time, whatever the machine's time zone.
Clock::time_point local(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&tm));
}

struct FakeClock {
  std::shared_ptr<std::atomic<Clock::time_point>> now = std::make_shared<std::atomic<Clock::time_point>>();
  DailyFileSink::Clock function() const {
    return [now = now] { return now->load(); };
  }
  void set(Clock::time_point t) { now->store(t); }
};

std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = vctest::readFile(path);
  size_t from = 0;
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  return lines;
}

TEST(DailyFileLog, RollsOverAtOneInTheMorningByTheInjectedClock) {
  vctest::TempDir dir;
  FakeClock clock;
  clock.set(local(2024, 3, 7, 10, 0));
  DailyFileLog log;
  ASSERT_TRUE(log.Init(dir / "Logs/QMXlog.txt", clock.function()));  // the folder is made
  log.Info("first");
  clock.set(local(2024, 3, 8, 0, 30));
  log.Warn("before one");
  clock.set(local(2024, 3, 8, 1, 0));
  log.Error("at one");
  clock.set(local(2024, 3, 9, 0, 59));
  log.Info("still the 8th");
  clock.set(local(2024, 3, 9, 1, 0));
  log.Info("the 9th");

  EXPECT_EQ(linesOf(dir / "Logs/QMXlog_2024-03-07.txt"),
            (std::vector<std::string>{"[2024-03-07 10:00:00.000] [daily] [info] first",
                                      "[2024-03-08 00:30:00.000] [daily] [warning] before one"}));
  EXPECT_EQ(linesOf(dir / "Logs/QMXlog_2024-03-08.txt"),
            (std::vector<std::string>{"[2024-03-08 01:00:00.000] [daily] [error] at one",
                                      "[2024-03-09 00:59:00.000] [daily] [info] still the 8th"}));
  EXPECT_EQ(linesOf(dir / "Logs/QMXlog_2024-03-09.txt"),
            (std::vector<std::string>{"[2024-03-09 01:00:00.000] [daily] [info] the 9th"}));
}

TEST(DailyFileLog, StartedJustAfterMidnightRollsAtOneIntoTheSameDate) {
  vctest::TempDir dir;
  FakeClock clock;
  clock.set(local(2024, 3, 8, 0, 10));
  DailyFileLog log;
  ASSERT_TRUE(log.Init(dir / "QMXlog.txt", clock.function()));
  log.Info("a");
  clock.set(local(2024, 3, 8, 1, 5));
  log.Info("b");
  EXPECT_EQ(linesOf(dir / "QMXlog_2024-03-08.txt").size(), 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(DailyFileLog, DebugIsNeverWrittenWhateverTheEnvironmentSays) {
  vctest::TempDir dir;
  vctest::ScopedEnv env("SPDLOG_LEVEL", "debug");
  FakeClock clock;
  clock.set(local(2024, 3, 7, 10, 0));
  DailyFileLog log;
  ASSERT_TRUE(log.Init(dir / "QMXlog.txt", clock.function()));
  log.Debug("hidden");
  log.Info("shown");
  EXPECT_EQ(linesOf(dir / "QMXlog_2024-03-07.txt"),
            std::vector<std::string>{"[2024-03-07 10:00:00.000] [daily] [info] shown"});
}

TEST(DailyFileLog, SecondStartOnTheSameDayAppends) {
  vctest::TempDir dir;
  FakeClock clock;
  clock.set(local(2024, 3, 7, 10, 0));
  for (const char* text : {"run one", "run two"}) {
    DailyFileLog log;
    ASSERT_TRUE(log.Init(dir / "QMXlog.txt", clock.function()));
    log.Info(text);  // flushed at once: no close needed to see it
    EXPECT_NE(vctest::readFile(dir / "QMXlog_2024-03-07.txt").find(text), std::string::npos);
  }
  EXPECT_EQ(linesOf(dir / "QMXlog_2024-03-07.txt").size(), 2u);
}

TEST(DailyFileLog, ALogThatCannotStartIsLostQuietly) {
  vctest::TempDir dir;
  vctest::writeFile(dir / "file", "not a folder");
  DailyFileLog log;
  log.Info("before start");  // dropped
  EXPECT_FALSE(log.Init(dir / "file/Logs/QMXlog.txt"));
  EXPECT_FALSE(log.Init(""));
  log.Info("after a failed start");
  log.Error("still nothing");
  EXPECT_FALSE(fs::exists(dir / "file/Logs"));

  OcLog::Info("facade before any start");  // never throws into its caller
  OcLog::InitLog(dir / "file/Logs/QMXlog.txt");
  OcLog::Warn("facade after a failed start");
}

TEST(DailyFileLog, LinesOfManyThreadsStayWholeAcrossARollover) {
  vctest::TempDir dir;
  FakeClock clock;
  clock.set(local(2024, 3, 7, 23, 0));
  DailyFileLog log;
  ASSERT_TRUE(log.Init(dir / "QMXlog.txt", clock.function()));
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (t == 0 && i == 100) clock.set(local(2024, 3, 8, 1, 0));
        log.Info("writer " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(40, 'x'));
      }
    });
  }
  for (std::thread& w : writers) w.join();
  size_t lines = 0;
  for (const char* day : {"QMXlog_2024-03-07.txt", "QMXlog_2024-03-08.txt"}) {
    for (const std::string& line : linesOf(dir / day)) {
      EXPECT_NE(line.find("[info] writer "), std::string::npos) << line;
      EXPECT_EQ(line.substr(line.size() - 41), " " + std::string(40, 'x')) << line;
      ++lines;
    }
  }
  EXPECT_EQ(lines, 800u);
}

TEST(DailyFileLog, FileNamesAndRotationPoints) {
  EXPECT_EQ(DailyFileSink::FileNameFor("/a/b/QMXlog.txt", local(2024, 12, 31, 23, 59)), "/a/b/QMXlog_2024-12-31.txt");
  EXPECT_EQ(DailyFileSink::FileNameFor("/a/b.d/log", local(2024, 1, 2, 3, 4)), "/a/b.d/log_2024-01-02");
  EXPECT_EQ(DailyFileSink::NextRotation(local(2024, 3, 7, 0, 59), 1, 0), local(2024, 3, 7, 1, 0));
  EXPECT_EQ(DailyFileSink::NextRotation(local(2024, 3, 7, 1, 0), 1, 0), local(2024, 3, 8, 1, 0));
  EXPECT_EQ(DailyFileSink::NextRotation(local(2024, 2, 29, 13, 0), 1, 0), local(2024, 3, 1, 1, 0));
  EXPECT_EQ(DailyFileSink::NextRotation(local(2024, 12, 31, 2, 0), 1, 0), local(2025, 1, 1, 1, 0));
}

}  // namespace
