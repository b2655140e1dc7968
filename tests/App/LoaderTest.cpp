// The loader program: it starts the application beside it detached and
// ends at once, or, when an instance runs, brings that one forward and
// starts nothing.
#include <QTest>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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
    // The application stand-in writes its process id and its arguments, then lingers.
    vctest::writeFile(tmp / "bin/volcraft", "#!/bin/sh\necho \"$$ $*\" > \"" + (tmp / "started.tmp") + "\"\nmv \"" +
                                                (tmp / "started.tmp") + "\" \"" + (tmp / "started") + "\"\nexec sleep 30\n");
    ::chmod((tmp / "bin/volcraft").c_str(), 0755);
  }
  ~Loader() override {
    if (appPid > 0) ::kill(appPid, SIGKILL);
  }

  vc::ProcessResult runLoader() {
    vc::ProcessSpec spec;
    spec.program = loader;
    spec.args = {"--fromMainApp", "nohup", "&"};
    spec.extraEnv = {"XDG_RUNTIME_DIR=" + runtime};
    spec.timeout = 20s;
    vc::MainThreadWatch::Allowance preparing;  // the test's own tool run
    return vc::ProcessRunner::shared().run(spec);
  }
  bool started() const { return std::filesystem::exists(tmp / "started"); }

  TempDir tmp;
  std::string runtime = tmp / "run";
  std::string loader = tmp / "bin/Tarnwick Volcraft";
  pid_t appPid = 0;
};

TEST_F(Loader, StartsTheApplicationDetachedAndDoesNotWaitForIt) {
  const auto begin = std::chrono::steady_clock::now();
  vc::ProcessResult r = runLoader();
  const auto took = std::chrono::steady_clock::now() - begin;
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_LT(took, 10s);  // the stand-in lingers for 30 s
  EXPECT_NE(r.out.find("started"), std::string::npos);
  ASSERT_TRUE(QTest::qWaitFor([&] { return started(); }, 10000));
  std::istringstream line(vctest::readFile(tmp / "started"));
  std::string args;
  line >> appPid;
  std::getline(line >> std::ws, args);
  EXPECT_EQ(args, "--fromloader");
  EXPECT_EQ(::getsid(appPid), appPid);  // a session of its own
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
  EXPECT_NE(r.err.find("could not be started"), std::string::npos);
}

}  // namespace
