// The loader program: it starts the application beside it detached and
// returns once its window is up, or, when an instance runs, brings that one
// forward and starts nothing.
#include <QTest>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <filesystem>

#include "Platform/InstanceLock.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ProcessRunner.h"
#include "Platform/MainThreadWatch.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using vctest::TempDir;

class Loader : public ::testing::Test {
 protected:
  Loader() {
    std::filesystem::create_directories(tmp / "bin");
    ::mkdir(runtime.c_str(), 0700);
    std::filesystem::copy_file(std::string(VC_BIN_DIR) + "/Tarnwick Volcraft", loader);
    // The application stand-in writes its process id and its arguments,
    // talks as a debug build does, says its window is up, then lingers.
    standIn("for i in $(seq 200); do echo \"Partition not found $i\"; echo \"progressType = $i\" >&2; done\n"
            "echo up >&3; exec 3>&-\n"
            "exec sleep 30\n");
  }
  void standIn(const std::string& body) {
    vctest::writeFile(tmp / "bin/volcraft", "#!/bin/sh\necho \"$$ $*\" > \"" + (tmp / "started.tmp") + "\"\nmv \"" +
                                                (tmp / "started.tmp") + "\" \"" + (tmp / "started") + "\"\n" + body);
    ::chmod((tmp / "bin/volcraft").c_str(), 0755);
  }
  ~Loader() override {
    if (appPid > 0) ::kill(appPid, SIGKILL);
  }
  pid_t startedPid() {
    std::istringstream line(vctest::readFile(tmp / "started"));
    pid_t pid = 0;
    line >> pid;
    return pid;
  }

  // Runs the loader as a script that reads its output to the end would:
  // through a pipe that ends only when every holder of it has closed it.
  vc::ProcessResult runLoader() {
    vc::ProcessSpec spec;
    spec.program = "/bin/bash";
    spec.args = {"-c", "set -o pipefail; \"$0\" --fromMainApp nohup '&' 2>&1 | cat", loader};
    spec.extraEnv = {"XDG_RUNTIME_DIR=" + runtime, "XDG_STATE_HOME=" + (tmp / "state")};
    spec.timeout = 20s;
    vc::MainThreadWatch::Allowance preparing;  // the test's own tool run
    return vc::ProcessRunner::shared().run(spec);
  }
  bool started() const { return std::filesystem::exists(tmp / "started"); }

  TempDir tmp;
  std::string runtime = tmp / "run";
  std::string loader = tmp / "bin/Tarnwick Volcraft";
  std::string consoleLog = tmp / "state/volcraft/Logs/volcraft-console.log";
  pid_t appPid = 0;
};

TEST_F(Loader, ReturnsOnceTheWindowIsUpAndKeepsTheApplicationsOutputInItsLog) {
  const auto begin = std::chrono::steady_clock::now();
  vc::ProcessResult r = runLoader();
  const auto took = std::chrono::steady_clock::now() - begin;
  ASSERT_TRUE(r.ok()) << r.out;
  ASSERT_TRUE(started());
  appPid = startedPid();
  EXPECT_LT(took, 10s);  // the stand-in lingers for 30 s and holds nothing of the loader's
  EXPECT_EQ(::kill(appPid, 0), 0) << "the application runs on";
  EXPECT_NE(r.out.find("Volcraft started (process " + std::to_string(appPid) + ")."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Partition not found"), std::string::npos) << "debug output reached the terminal";
  EXPECT_EQ(r.out.find("progressType"), std::string::npos);
  EXPECT_LE(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
  const std::string log = vctest::readFile(consoleLog);
  EXPECT_NE(log.find("Partition not found 200\n"), std::string::npos);
  EXPECT_NE(log.find("progressType = 200\n"), std::string::npos);

  std::istringstream line(vctest::readFile(tmp / "started"));
  std::string args;
  line >> appPid;
  std::getline(line >> std::ws, args);
  EXPECT_EQ(args, "--fromloader");
  EXPECT_EQ(::getsid(appPid), appPid);  // a session of its own
}

TEST_F(Loader, AnApplicationThatEndsBeforeItsWindowIsUpIsAFailureWithWhatItSaid) {
  standIn("echo 'volcraft: no display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)' >&2\nexit 1\n");
  vc::ProcessResult r = runLoader();
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.out.find("could not be started: the application ended with status 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("volcraft: no display"), std::string::npos) << r.out;
}

TEST_F(Loader, ASecondStartBringsTheRunningOneForwardAndStartsNothing) {
  vc::InstanceLock running(runtime + "/volcraft-notify");
  ASSERT_EQ(running.acquire(), vc::InstanceLock::State::Held);
  vc::DistributedNotificationCenter center(runtime + "/volcraft-notify");
  std::atomic<int> raised{0};
  vc::ObserverToken token = center.addObserver("QMX KeyWindow Notification",
                                               [&](const std::string&, const auto&) { ++raised; });

  vc::ProcessResult r = runLoader();
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_NE(r.out.find("already running"), std::string::npos);
  EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 5000));
  QTest::qWait(300);
  EXPECT_FALSE(started());
}

TEST_F(Loader, SaysWhenTheApplicationIsMissing) {
  std::filesystem::remove(tmp / "bin/volcraft");
  vc::ProcessResult r = runLoader();
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.out.find("could not be started"), std::string::npos);
}

}  // namespace
