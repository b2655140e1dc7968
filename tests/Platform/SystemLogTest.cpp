/*
 * Lines written to the log go to the innermost live capture, or to standard error when there is
 * none.
 */
#include "Platform/SystemLog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

namespace SystemLog = vc::SystemLog;

TEST(SystemLogTest, CaptureTakesLinesAndNestedCaptureRestoresIt) {
  SystemLog::Capture outer;
  SystemLog::write("ErrorInfo: first");
  {
    // While this one lives it takes the lines in place of `outer`; its end at the closing brace
    // hands them back, so `outer` misses exactly one line.
    SystemLog::Capture inner;
    SystemLog::write("inner only");
    EXPECT_EQ(inner.lines(), std::vector<std::string>{"inner only"});
  }
  SystemLog::write("Task terminated due to timeout.");
  EXPECT_EQ(outer.lines(), (std::vector<std::string>{"ErrorInfo: first", "Task terminated due to timeout."}));
  EXPECT_TRUE(outer.contains("terminated due"));
  EXPECT_FALSE(outer.contains("inner only"));
}

TEST(SystemLogTest, LinesFromManyThreadsAllArrive) {
  SystemLog::Capture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) SystemLog::write("t" + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& th : threads) th.join();
  // 8 threads of 200 lines give 1600; fewer would mean a lost write.
  EXPECT_EQ(capture.lines().size(), 1600u);
  EXPECT_TRUE(capture.contains("t7 line 199"));
}

TEST(SystemLogTest, WithoutCaptureLinesGoToStandardErrorWithPrefix) {
  testing::internal::CaptureStderr();
  SystemLog::write("ErrorInfo: ");
  SystemLog::write("already ends\n");
  // A newline is added only where the text lacks one.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "volcraft: ErrorInfo: \nvolcraft: already ends\n");
}

}  // namespace
