#include "Platform/MainThreadWatch.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace vc {
namespace {

std::atomic<std::thread::id> mainThread{};
thread_local int allowances = 0;

// A runaway loop must not fill the memory; the first calls tell the story.
constexpr size_t kMostKept = 64;

std::mutex notedMutex;
std::vector<std::string> noted;  // guarded by notedMutex

}  // namespace

void MainThreadWatch::markMainThread() { mainThread = std::this_thread::get_id(); }

bool MainThreadWatch::onMainThread() { return std::this_thread::get_id() == mainThread.load(); }

void MainThreadWatch::note(std::string_view what) {
  if (allowances > 0 || !onMainThread()) return;
  std::lock_guard lock(notedMutex);
  if (noted.size() < kMostKept) noted.emplace_back(what);
}

std::vector<std::string> MainThreadWatch::take() {
  std::lock_guard lock(notedMutex);
  return std::exchange(noted, {});
}

MainThreadWatch::Allowance::Allowance() { ++allowances; }
MainThreadWatch::Allowance::~Allowance() { --allowances; }

}  // namespace vc
