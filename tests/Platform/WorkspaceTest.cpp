/*
 * Drives the opener of web addresses, files and folders through a runner that records each
 * requested program and its arguments, so that a test can read back what would have been launched.
 * An address or path is checked first, and a refused one returns false without reaching the
 * runner. The runner can also be told to fail or to hold a run open, which shows how the call's
 * result depends on the opener and on the time limit given to the workspace. The last tests use a
 * recording workspace, which applies the same checks but keeps lists, and swap it in as the shared
 * one.
 */
#include "Platform/Workspace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "Platform/MainThreadWatch.h"
#include "Platform/RecordingRunner.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

const char* const kAccepted[] = {
    "https://www.example.com/help?lang=en#top",
    "http://example.com",
    "HTTPS://example.com/",
};
const char* const kRefused[] = {
    "",
    "file:///etc/passwd",
    "x-apple.systempreferences:com.apple.preference.security?Privacy",
    "javascript:alert(1)",
    "ftp://example.com/",
    "https://",
    "https:///path",
    "http:example.com",
    " https://example.com",
    "https://example.com/a b",
    "https://example.com/\n--option",
    "--help",
};

class WorkspaceTest : public ::testing::Test {
 protected:
  vctest::RecordingRunner runner;
  vctest::TempDir tmp;
};

TEST_F(WorkspaceTest, OpensOnlyWebAddressesAsOneArgument) {
  vc::Workspace workspace(runner, 5s);
  for (const char* url : kAccepted) EXPECT_TRUE(workspace.openURL(url)) << url;
  for (const char* url : kRefused) EXPECT_FALSE(workspace.openURL(url)) << url;
  const auto specs = runner.specs();
  // Equal counts show that refused addresses never reached the runner: 15 calls, 12 of them
  // refused, leave 3 runs.
  ASSERT_EQ(specs.size(), std::size(kAccepted));
  for (size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(specs[i].program, "xdg-open");
    EXPECT_EQ(specs[i].args, Args{kAccepted[i]});
  }
}

TEST_F(WorkspaceTest, RevealsTheFolderHoldingAnExistingPath) {
  std::filesystem::create_directory(tmp / "Volume");
  vctest::writeFile(tmp / "Volume/key.txt", "k");
  vc::Workspace workspace(runner, 5s);
  struct Case {
    std::string path;
    // A trailing slash does not count as a level, so "Volume/" gives the same parent as "Volume",
    // while "/" has no parent and stands for itself.
    std::string folder;  // empty: refused
  } cases[] = {
      {tmp / "Volume/key.txt", tmp / "Volume"},
      {tmp / "Volume", tmp.path()},
      {tmp / "Volume/", tmp.path()},
      {"/", "/"},
      {tmp / "missing", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The runner keeps its runs across the loop, so each case is measured against the count before
    // it.
    const size_t before = runner.specs().size();
    EXPECT_EQ(workspace.revealFile(c.path), !c.folder.empty()) << c.path;
    const auto specs = runner.specs();
    if (c.folder.empty()) {
      EXPECT_EQ(specs.size(), before) << c.path;
    } else {
      ASSERT_EQ(specs.size(), before + 1) << c.path;
      EXPECT_EQ(specs.back().args, Args{c.folder});
    }
  }
}

TEST_F(WorkspaceTest, OpensAnExistingFolderItself) {
  std::filesystem::create_directory(tmp / "Volume");
  vc::Workspace workspace(runner, 5s);
  EXPECT_TRUE(workspace.openFile(tmp / "Volume/"));
  EXPECT_FALSE(workspace.openFile(tmp / "missing"));
  EXPECT_FALSE(workspace.openFile(""));
  const auto specs = runner.specs();
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0].args, Args{tmp / "Volume"});
}

TEST_F(WorkspaceTest, OpenerThatFailsIsReported) {
  // Two separate failures make the call return false: an opener that did not start, and one that
  // started but ended with a non-zero status.
  runner.reply.started = false;
  vc::Workspace workspace(runner, 5s);
  EXPECT_FALSE(workspace.openURL("https://example.com"));
  runner.reply.started = true;
  runner.reply.exitStatus = 4;
  EXPECT_FALSE(workspace.revealFile(tmp.path()));
}

TEST_F(WorkspaceTest, OpenerThatKeepsRunningDoesNotHoldTheCaller) {
  runner.hold();
  vc::Workspace workspace(runner, 20ms);
  EXPECT_TRUE(workspace.openURL("https://example.com"));
  // The run outlives the call that began it, so it is let go and awaited before the workspace and
  // the runner are destroyed.
  runner.release();
  runner.waitUntilFinished(1);
}

TEST_F(WorkspaceTest, TheMainThreadNeverWaitsForTheOpener) {
  runner.hold();
  // With a limit of one hour, a call that waited for the held opener would block the join below.
  vc::Workspace workspace(runner, 1h);
  std::thread main([&] {
    vc::MainThreadWatch::markMainThread();
    EXPECT_TRUE(workspace.openURL("https://example.com"));  // returns with the opener still held
  });
  main.join();
  runner.release();
  runner.waitUntilFinished(1);
}

TEST(RecordingWorkspaceTest, RecordsWhatWouldBeOpened) {
  vctest::TempDir tmp;
  vc::RecordingWorkspace workspace;
  for (const char* url : kAccepted) EXPECT_TRUE(workspace.openURL(url));
  for (const char* url : kRefused) EXPECT_FALSE(workspace.openURL(url));
  EXPECT_TRUE(workspace.revealFile(tmp.path()));
  EXPECT_FALSE(workspace.revealFile(tmp / "missing"));
  EXPECT_TRUE(workspace.openFile(tmp.path()));
  EXPECT_FALSE(workspace.openFile(tmp / "missing"));
  EXPECT_EQ(workspace.openedFiles, Args{tmp.path()});
  EXPECT_EQ(workspace.opened, Args(std::begin(kAccepted), std::end(kAccepted)));
  EXPECT_EQ(workspace.revealed, Args{tmp.path()});
}

TEST(RecordingWorkspaceTest, SharedWorkspaceCanBeReplaced) {
  vc::RecordingWorkspace recorder;
  vc::Workspace::setShared(&recorder);
  vc::Workspace::shared().openURL("https://example.com");
  // The shared pointer must be reset before the recorder leaves scope, or later users would reach
  // a destroyed object.
  vc::Workspace::setShared(nullptr);
  EXPECT_EQ(recorder.opened.size(), 1u);
  EXPECT_NE(&vc::Workspace::shared(), &recorder);
}

}  // namespace
