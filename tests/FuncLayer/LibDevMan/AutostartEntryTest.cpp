// The autostart entry's Exec quoting, checked by the desktop tools
// themselves: desktop-file-validate reads the file, and gio launches it, so
// a program lying under a path full of shell and quote characters must be
// the one that starts, with "loginlaunch" as its only argument.
#include "FuncLayer/LibDevMan/AutostartEntry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Platform/ProcessRunner.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

vc::ProcessResult run(const std::string& program, const std::vector<std::string>& args) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.timeout = std::chrono::seconds(30);
  return vc::ProcessRunner::shared().run(spec);
}

bool waitForFile(const std::string& path) {
  for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return fs::exists(path);
}

TEST(AutostartEntry, EveryProgramPathStartsThatVeryProgram) {
  vctest::TempDir dir;
  const std::string report = dir / "argv";
  // gio refuses an entry whose program path holds '%' (it looks for the file
  // before it expands "%%"), so that one is only validated.
  const std::vector<std::pair<std::string, bool>> folders = {
      {"plain", true},
      {"two words", true},
      {"quote\"d and 'single'", true},
      {"$HOME and `id` and $(id)", true},
      {"back\\slash\\\\double", true},
      {"semi;colon & pipe | <in >out * ? # ~ (x)", true},
      {"caf\xc3\xa9", true},
      {"100 % sure %u", false},
  };
  for (const auto& [folder, launch] : folders) {
    SCOPED_TRACE(folder);
    const std::string program = dir / folder + "/prog";
    fs::create_directories(dir / folder);
    vctest::writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"" + report + "\"\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const auto text = AutostartEntry::text("Tarnwick Volcraft", program, {"loginlaunch"});
    ASSERT_TRUE(text);
    const std::string entry = dir / "entry.desktop";
    vctest::writeFile(entry, *text);

    const vc::ProcessResult validated = run("desktop-file-validate", {entry});
    if (validated.started) EXPECT_TRUE(validated.ok() && validated.out.empty()) << *text << validated.out;
    if (!launch) continue;
    fs::remove(report);
    const vc::ProcessResult launched = run("gio", {"launch", entry});
    if (!launched.started) continue;
    ASSERT_TRUE(launched.ok()) << *text << launched.err;
    ASSERT_TRUE(waitForFile(report)) << *text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the one printf finishes its line
    EXPECT_EQ(vctest::readFile(report), program + "\nloginlaunch\n") << *text;
  }
}

TEST(AutostartEntry, WhatAnEntryCannotCarryWritesNoEntry) {
  EXPECT_FALSE(AutostartEntry::text("Tarnwick Volcraft", "/opt/new\nline/volcraft", {"loginlaunch"}));
  EXPECT_FALSE(AutostartEntry::text("Tarnwick Volcraft", "/opt/\xff\xfe/volcraft", {"loginlaunch"}));
  EXPECT_FALSE(AutostartEntry::text("Tarnwick Volcraft", "/opt/volcraft", {"tab\there"}));
  EXPECT_TRUE(AutostartEntry::text("Tarnwick Volcraft", "/opt/volcraft", {"loginlaunch"}));
}

}  // namespace
