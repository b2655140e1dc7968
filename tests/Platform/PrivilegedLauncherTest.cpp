#include "Platform/PrivilegedLauncher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/RecordingRunner.h"

namespace {

using vc::PrivilegedLauncher;
using vc::ProcessSpec;
using Args = std::vector<std::string>;

TEST(PrivilegedLauncherTest, ElevatedCommandKeepsArgvEnvironmentDirectoryAndInput) {
  ProcessSpec plain;
  plain.program = "/usr/sbin/tool";
  plain.args = {"--name", "My Volume; rm -rf /"};
  plain.stdinData = "secret";
  plain.timeout = std::chrono::milliseconds(500);
  ProcessSpec withEnv = plain;
  withEnv.extraEnv = {"MACSIM_ROOT=/tmp/m", "LANG=C"};
  withEnv.workingDirectory = "/tmp/work dir";

  struct Case {
    ProcessSpec spec;
    bool root;
    std::string program;
    Args args;
  } cases[] = {
      {plain, true, "/usr/sbin/tool", plain.args},
      {plain, false, "pkexec", {"/usr/sbin/tool", "--name", "My Volume; rm -rf /"}},
      {withEnv, false, "pkexec",
       {"/usr/bin/env", "-C", "/tmp/work dir", "--", "MACSIM_ROOT=/tmp/m", "LANG=C", "/usr/sbin/tool",
        "--name", "My Volume; rm -rf /"}},
  };
  for (const auto& c : cases) {
    const ProcessSpec e = PrivilegedLauncher::elevated(c.spec, c.root);
    EXPECT_EQ(e.program, c.program);
    EXPECT_EQ(e.args, c.args);
    EXPECT_EQ(e.stdinData, c.spec.stdinData);  // secrets stay on stdin
    EXPECT_EQ(e.timeout, c.spec.timeout);
    if (!c.root) {
      EXPECT_TRUE(e.extraEnv.empty());
      EXPECT_TRUE(e.workingDirectory.empty());
    }
  }
}

TEST(PrivilegedLauncherTest, RunsThroughItsRunner) {
  vctest::RecordingRunner runner;
  runner.reply.exitStatus = 7;
  PrivilegedLauncher launcher(runner);
  ProcessSpec spec;
  spec.program = "/bin/echo";
  spec.args = {"hi"};
  EXPECT_EQ(launcher.run(spec).exitStatus, 7);
  ASSERT_EQ(runner.specs().size(), 1u);
  EXPECT_EQ(runner.specs()[0].program, ::geteuid() == 0 ? "/bin/echo" : "pkexec");
}

TEST(PrivilegedLauncherTest, AsRootRunsTheProgramDirectly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root; pkexec would ask a person";
  vc::ProcessRunner runner;
  PrivilegedLauncher launcher(runner);
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "id -u; cat"};
  spec.stdinData = "fed";
  const auto r = launcher.run(spec);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.out, "0\nfed");
}

TEST(PrivilegedLauncherTest, SharedLauncherCanBeReplacedByARecorder) {
  vc::RecordingPrivilegedLauncher recorder;
  recorder.reply.exitStatus = 3;
  PrivilegedLauncher::setShared(&recorder);
  ProcessSpec spec;
  spec.program = "asr";
  const auto r = PrivilegedLauncher::shared().run(spec);
  PrivilegedLauncher::setShared(nullptr);

  EXPECT_EQ(r.exitStatus, 3);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].program, "asr");
  EXPECT_NE(&PrivilegedLauncher::shared(), &recorder);
}

}  // namespace
