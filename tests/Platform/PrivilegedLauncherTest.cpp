#include "Platform/PrivilegedLauncher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Platform/RecordingRunner.h"
#include "support/TempDir.h"

namespace {

using vc::PrivilegedLauncher;
using vc::ProcessSpec;
using Args = std::vector<std::string>;

TEST(PrivilegedLauncherTest, ElevatedCommandIsFixedProgramCleanEnvironmentAndMachineArgument) {
  vctest::TempDir dir;
  const std::string macsim = dir.path() + "/macsim";
  const std::string diskutil = dir.path() + "/diskutil";
  vctest::writeFile(macsim, "#!/bin/sh\n");
  std::filesystem::create_symlink(macsim, diskutil);

  ProcessSpec shell;
  shell.program = "/bin/sh";
  shell.args = {"-c", "x", "My Volume; rm -rf /"};
  shell.stdinData = "secret";
  shell.timeout = std::chrono::milliseconds(500);
  shell.extraEnv = {"PATH=/home/u/evil:/usr/bin", "MACSIM_ROOT=/tmp/m", "LD_PRELOAD=/tmp/x.so"};
  shell.workingDirectory = "/tmp/work dir";
  ProcessSpec tool = shell;
  tool.program = diskutil;
  tool.args = {"eraseDisk", "ExFAT", "A; B", "disk4"};
  ProcessSpec bare = tool;
  bare.program = "mkdir";
  bare.args = {"x"};

  struct Case {
    ProcessSpec spec;
    bool root;
    std::string program;
    Args args;
  } cases[] = {
      {shell, true, "/bin/sh", shell.args},
      {shell, false, "/usr/bin/pkexec", {"/bin/sh", "-c", "x", "My Volume; rm -rf /"}},
      {tool, true, macsim, {"--machine", "/tmp/m", "--cwd", "/tmp/work dir", diskutil, "eraseDisk", "ExFAT", "A; B", "disk4"}},
      {tool, false, "/usr/bin/pkexec",
       {macsim, "--machine", "/tmp/m", "--cwd", "/tmp/work dir", diskutil, "eraseDisk", "ExFAT", "A; B", "disk4"}},
      // A bare name is found in the system folders, never through the caller's PATH.
      {bare, true, "/usr/bin/mkdir", {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec.program + (c.root ? " as root" : " through pkexec"));
    const ProcessSpec e = PrivilegedLauncher::elevated(c.spec, c.root, "/tmp/m", macsim);
    EXPECT_EQ(e.program, c.program);
    EXPECT_EQ(e.args, c.args);
    EXPECT_TRUE(e.cleanEnvironment);
    EXPECT_EQ(e.extraEnv, Args{"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    EXPECT_EQ(e.stdinData, c.spec.stdinData);  // secrets stay on stdin
    EXPECT_EQ(e.timeout, c.spec.timeout);
    if (!c.root) EXPECT_TRUE(e.workingDirectory.empty());
  }
}

class FixedNeed : public PrivilegedLauncher {
 public:
  FixedNeed(vc::ProcessRunner& runner, bool root) : PrivilegedLauncher(runner), root_(root) {}

 protected:
  bool needsRoot() const override { return root_; }

 private:
  bool root_;
};

TEST(PrivilegedLauncherTest, SimulatedWorkRunsAsGivenWithoutAPrompt) {
  vctest::RecordingRunner runner;
  runner.reply.exitStatus = 7;
  FixedNeed launcher(runner, false);
  ProcessSpec spec;
  spec.program = "/bin/echo";
  spec.args = {"hi"};
  spec.extraEnv = {"MACSIM_ROOT=/tmp/m"};
  EXPECT_EQ(launcher.run(spec).exitStatus, 7);
  ASSERT_EQ(runner.specs().size(), 1u);
  EXPECT_EQ(runner.specs()[0].program, "/bin/echo");
  EXPECT_EQ(runner.specs()[0].extraEnv, spec.extraEnv);
  EXPECT_FALSE(runner.specs()[0].cleanEnvironment);
}

TEST(PrivilegedLauncherTest, AsRootNothingOfTheCallersEnvironmentArrives) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root; pkexec would ask a person";
  vc::ProcessRunner runner;
  FixedNeed launcher(runner, true);
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", "id -u; echo \"$PATH|$VC_SECRET\"; cat"};
  spec.extraEnv = {"VC_SECRET=leak", "PATH=/tmp"};
  spec.stdinData = "fed";
  const auto r = launcher.run(spec);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.out, "0\n/usr/sbin:/usr/bin:/sbin:/bin|\nfed");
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
