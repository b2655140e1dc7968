/*
 * Checks an address or path, then runs an external program on it in a detached thread and reduces
 * the result to a bool. The real opens all end in launch(), which shares an Outcome with that
 * thread so the caller can stop waiting before the program ends. The recording variant applies the
 * same checks but appends to lists where the real one would launch.
 */
#include "Platform/Workspace.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "Platform/MainThreadWatch.h"
#include "Platform/SystemLog.h"
#include "Platform/SystemTools.h"

namespace vc {
namespace {

// Not owned: whoever installs a workspace must keep it alive until it is replaced. Null selects
// the built-in one.
std::atomic<Workspace*> installed{nullptr};

// The outcome of one xdg-open, shared between the caller and the thread
// that waits for it.
class Outcome {
 public:
  void set(bool ok) {
    {
      std::lock_guard lock(mutex_);
      ok_ = ok;
    }
    changed_.notify_all();
  }
  // Still running after `settle` counts as success.
  bool waitFor(std::chrono::milliseconds settle) {
    std::unique_lock lock(mutex_);
    // The predicate covers a result set before the wait begins, which returns at once, as well as
    // spurious wakeups.
    changed_.wait_for(lock, settle, [this] { return ok_.has_value(); });
    return ok_.value_or(true);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<bool> ok_;  // guarded by mutex_
};

std::string lower(std::string text) {
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF,
  // which a plain char above 0x7f can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

Workspace::Workspace(ProcessRunner& runner, std::chrono::milliseconds settle, std::string opener)
    : runner_(runner), settle_(settle), opener_(std::move(opener)) {}

bool Workspace::hasOpener() const {
  ProcessSpec spec;
  spec.program = opener_;
  return ProcessRunner::canStart(spec);
}

bool Workspace::openURL(const std::string& url) { return isWebAddress(url) && launchOpener(url); }

bool Workspace::revealFile(const std::string& path) {
  const auto folder = folderHolding(path);
  return folder && launchOpener(*folder);
}

bool Workspace::openFile(const std::string& path) {
  const auto target = existingPath(path);
  return target && launchOpener(*target);
}

bool Workspace::openSystemSettings(const std::string& url) {
  if (!isSettingsAddress(url)) return false;
  ProcessSpec spec;
  spec.program = SystemTools::macsimProgram();
  // With no program to run, the request is refused here, before a thread is started.
  if (spec.program.empty()) return false;
  spec.args = {"open", url};
  spec.extraEnv = SystemTools::shellEnvironment();
  return launch(std::move(spec));
}

bool Workspace::launchOpener(const std::string& target) {
  ProcessSpec spec;
  spec.program = opener_;
  spec.args = {target};
  return launch(std::move(spec));
}

bool Workspace::launch(ProcessSpec spec) {
  spec.stdoutMode = ProcessSpec::Stream::Discard;
  spec.stderrMode = ProcessSpec::Stream::Discard;
  // Shared ownership, because the caller may return after the settle time while the thread has yet
  // to call set().
  auto outcome = std::make_shared<Outcome>();
  try {
    // Captures the runner by reference and the spec by copy, but not `this`, so the Workspace
    // itself may be destroyed while an open is running.
    std::thread([&runner = runner_, spec, outcome] {
      const bool ok = runner.run(spec).ok();
      // args.back() needs at least one argument; both callers of launch() put the address or path
      // last.
      if (!ok) SystemLog::write(spec.program + " failed for " + spec.args.back());
      outcome->set(ok);
    }).detach();
  } catch (const std::system_error&) {
    return false;  // no thread to be had
  }
  // The interface thread never waits: there a failure only reaches the log.
  if (MainThreadWatch::onMainThread()) return true;
  return outcome->waitFor(settle_);
}

bool Workspace::isWebAddress(const std::string& url) {
  const auto separator = url.find("://");
  if (separator == std::string::npos) return false;
  const std::string scheme = lower(url.substr(0, separator));
  if (scheme != "http" && scheme != "https") return false;
  const size_t hostStart = separator + 3;
  if (hostStart >= url.size() || url[hostStart] == '/') return false;
  return std::none_of(url.begin(), url.end(),
                      [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool Workspace::isSettingsAddress(const std::string& url) {
  static constexpr std::string_view kScheme = "x-apple.systempreferences:";
  // The prefix is matched case-sensitively, and something must follow it: the bare scheme is
  // refused.
  return url.size() > kScheme.size() && url.compare(0, kScheme.size(), kScheme) == 0 &&
         std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

std::optional<std::string> Workspace::existingPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // exists() follows symbolic links, so a dangling link counts as missing. With the error code, a
  // failed lookup also gives nothing instead of throwing.
  if (path.empty() || !fs::exists(path, ec)) return std::nullopt;
  // Being absolute also keeps a file named "-x" from reaching the opener as an option, since the
  // argument then starts with a slash.
  fs::path p = fs::absolute(path, ec).lexically_normal();
  if (ec) return std::nullopt;
  // Without this, "/tmp/dir/" would have "/tmp/dir" as its parent, and folderHolding() would
  // return the folder itself instead of "/tmp".
  if (p.filename().empty() && p != p.root_path()) p = p.parent_path();  // "dir/" names dir
  return p.string();
}

std::optional<std::string> Workspace::folderHolding(const std::string& path) {
  const auto existing = existingPath(path);
  if (!existing) return std::nullopt;
  const std::filesystem::path p(*existing);
  return (p == p.root_path() ? p : p.parent_path()).string();
}

Workspace& Workspace::shared() {
  static Workspace real;
  Workspace* workspace = installed.load();
  return workspace ? *workspace : real;
}

void Workspace::setShared(Workspace* workspace) { installed.store(workspace); }

bool RecordingWorkspace::openURL(const std::string& url) {
  if (!isWebAddress(url)) return false;
  opened.push_back(url);
  return true;
}

bool RecordingWorkspace::openSystemSettings(const std::string& url) {
  if (!isSettingsAddress(url)) return false;
  openedSettings.push_back(url);
  return true;
}

bool RecordingWorkspace::revealFile(const std::string& path) {
  if (!folderHolding(path)) return false;
  // Records the path as the caller spelled it, not the absolute folder that the real workspace
  // hands to the opener.
  revealed.push_back(path);
  return true;
}

bool RecordingWorkspace::openFile(const std::string& path) {
  if (!existingPath(path)) return false;
  openedFiles.push_back(path);
  return true;
}

}  // namespace vc
