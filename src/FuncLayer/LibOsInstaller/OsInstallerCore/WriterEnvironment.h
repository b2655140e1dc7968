// WriterEnvironment: what the USB installer writer runs its tools with, and
// how long it waits. Every wait is bounded and ends early on a cancel.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace vc {
class ProcessRunner;
class PrivilegedLauncher;
}  // namespace vc

struct WriterEnvironment {
  vc::ProcessRunner* runner = nullptr;          // null: the shared runner (the disk tool)
  vc::PrivilegedLauncher* launcher = nullptr;   // null: the shared launcher (installer, createinstallmedia)
  std::function<std::string()> applicationsFolder;  // empty: vc::Paths::applicationsFolder()
  std::chrono::milliseconds afterInstall{3000};
  std::chrono::milliseconds afterErase{5000};
  std::chrono::milliseconds installLimit{std::chrono::minutes(60)};
  std::chrono::milliseconds eraseLimit{std::chrono::minutes(10)};
  std::chrono::milliseconds createLimit{std::chrono::minutes(90)};
  std::chrono::milliseconds queryLimit{std::chrono::seconds(60)};
  // Test-only pause point on the writer's thread, right before the target is
  // checked for the erase.
  std::function<void()> beforeTargetCheck;
};
