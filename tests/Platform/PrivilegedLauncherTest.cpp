/*
 * Checks how a command is turned into one that runs as root, and when that is refused. elevated()
 * rewrites a ProcessSpec, and the result is compared field by field; run() is tried with a
 * recorder that keeps the specs it gets, or with a real runner when the tests have root. FixedNeed
 * settles whether root is needed, so both branches can be reached by the same user.
 * whyAUserCanChange() gives the reason for a refusal, and run() passes it on in its result.
 */
#include "Platform/PrivilegedLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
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
  // The table below expects a tool that links to macsim to run as macsim itself, with the machine
  // folder, the working folder and the tool's path placed before the tool's own arguments.
  std::filesystem::create_symlink(macsim, diskutil);

  ProcessSpec shell;
  shell.program = "/bin/sh";
  shell.args = {"-c", "x", "My Volume; rm -rf /"};
  shell.stdinData = "secret";
  shell.timeout = std::chrono::milliseconds(500);
  // None of these entries may reach the root process; the machine folder travels as an argument
  // instead, and PATH is replaced by a fixed one.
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
    // Through pkexec no working folder is set on the spec; for the simulated tool it is in --cwd.
    if (!c.root) EXPECT_TRUE(e.workingDirectory.empty());
  }
}

// Lets a test choose what needsRoot() answers, whatever user runs it.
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

// Which programs root runs: root's own entries in a sticky folder (a build
// under /tmp) are root's; anything a user owns or can write to is refused,
// and the refusal names the path and says why.
TEST(PrivilegedLauncherTest, RootRunsOnlyWhatNoOtherUserCanChangeAndSaysWhyNot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  vctest::TempDir dir;
  // The folders above a program count as well, so a temporary folder that others can change would
  // alter the reasons expected below.
  if (const std::string why = PrivilegedLauncher::whyAUserCanChange(dir.path()); !why.empty())
    GTEST_SKIP() << "the temporary folder itself is not root's alone: " << why;
  constexpr uid_t kUser = 4242;
  auto folder = [&](const std::string& name, mode_t mode, uid_t owner = 0) {
    const std::string path = dir / name;
    std::filesystem::create_directory(path);
    // Needed after creating the folder, since the process's umask may have removed some of the
    // mode bits.
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_EQ(::chown(path.c_str(), owner, 0), 0);
    return path;
  };
  auto program = [](const std::string& path, mode_t mode, uid_t owner = 0) {
    vctest::writeFile(path, "#!/bin/sh\n");
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_EQ(::chown(path.c_str(), owner, 0), 0);
    return path;
  };
  // In a sticky folder just the owner of an entry, the owner of the folder or root can rename or
  // delete it, so root's files stay in place though anyone may add new ones. Without the sticky
  // bit, as in open, any user could swap the file.
  const std::string sticky = folder("sticky", 01777);
  const std::string open = folder("open", 0777);
  folder("sticky/build", 0755);
  const std::string theirs = folder("sticky/theirs", 0755, kUser);

  // The reason names the part of the path that fails: theirs/app belongs to root, but its folder
  // belongs to user 4242, so the folder is named. The files are made while the table is filled,
  // and sticky/missing is not made, so that its lookup fails.
  struct Case {
    std::string program;
    std::string why;  // empty: accepted
  } cases[] = {
      {program(sticky + "/build/volcraft", 0755), ""},
      {program(sticky + "/app", 0755), ""},
      {program(open + "/app", 0755), open + " is a folder other users can change"},
      {program(sticky + "/planted", 0755, kUser), sticky + "/planted belongs to user 4242, not to root"},
      {program(theirs + "/app", 0755), theirs + " belongs to user 4242, not to root"},
      {program(sticky + "/build/writable", 0775), sticky + "/build/writable can be written by other users"},
      {program(sticky + "/writable", 0757), sticky + "/writable can be written by other users"},
      {sticky + "/missing", sticky + "/missing cannot be found (No such file or directory)"},
  };
  vctest::RecordingRunner runner;
  FixedNeed launcher(runner, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(PrivilegedLauncher::whyAUserCanChange(c.program), c.why);
    EXPECT_EQ(PrivilegedLauncher::onlyRootCanChange(c.program), c.why.empty());
    ProcessSpec spec;
    spec.program = c.program;
    const size_t before = runner.specs().size();
    const auto result = launcher.run(spec);
    if (c.why.empty()) {
      EXPECT_EQ(runner.specs().size(), before + 1);
    } else {
      EXPECT_EQ(runner.specs().size(), before) << "a refused program must not run";
      EXPECT_FALSE(result.started);
      EXPECT_EQ(result.startError, "refused to run " + c.program + " as root: " + c.why);
      EXPECT_EQ(result.refusal, result.startError) << "the same words, meant for the user";
    }
  }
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
  // id -u prints 0; PATH is the fixed one and VC_SECRET is empty, so nothing follows the bar; cat
  // then copies the input, which does get through.
  EXPECT_EQ(r.out, "0\n/usr/sbin:/usr/bin:/sbin:/bin|\nfed");
}

TEST(PrivilegedLauncherTest, SharedLauncherCanBeReplacedByARecorder) {
  vc::RecordingPrivilegedLauncher recorder;
  recorder.reply.exitStatus = 3;
  PrivilegedLauncher::setShared(&recorder);
  ProcessSpec spec;
  spec.program = "asr";
  const auto r = PrivilegedLauncher::shared().run(spec);
  // Undone before the checks, because a failing ASSERT returns at once and the recorder is a local
  // that shared() must not go on using.
  PrivilegedLauncher::setShared(nullptr);

  EXPECT_EQ(r.exitStatus, 3);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].program, "asr");
  EXPECT_NE(&PrivilegedLauncher::shared(), &recorder);
}

}  // namespace
