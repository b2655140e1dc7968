/*
 * Checks that appendStringToFile adds one line per call, and that a failed call returns false and
 * prints its reason to standard output.
 */
#include "Tools/FileHelper.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

TEST(FileHelper, AppendsLinesAndNeverTruncates) {
  vctest::TempDir dir;
  std::string path = dir / "notes.txt";
  EXPECT_TRUE(FileHelper::appendStringToFile("a", q(path)));
  EXPECT_TRUE(FileHelper::appendStringToFile("b", q(path)));
  // An empty string still writes its newline, hence the blank line in the expected content.
  EXPECT_TRUE(FileHelper::appendStringToFile("", q(path)));
  EXPECT_TRUE(FileHelper::appendStringToFile("Grüße", q(path)));
  EXPECT_EQ(vctest::readFile(path), "a\nb\n\nGrüße\n");
}

TEST(FileHelper, SaysWhyItWroteNothing) {
  vctest::TempDir dir;
  struct Case {
    std::string path;
    std::string message;
  };
  // Three different failures: no path, a parent folder that does not exist, and a path that is
  // itself a folder.
  for (const Case& c : {Case{"", "Invalid file path provided.\n"},
                        Case{dir / "missing/notes.txt", "Failed to create file at path: " + (dir / "missing/notes.txt") + "\n"},
                        Case{dir.path(), "Failed to open file for writing.\n"}}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(FileHelper::appendStringToFile("x", q(c.path)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
}

}  // namespace
