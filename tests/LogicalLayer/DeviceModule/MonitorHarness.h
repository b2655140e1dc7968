// Test doubles that let a device-model test drive the monitor one pass at a
// time: a scripted disk source that can hold a scan, a clock whose sleeps
// last until the test releases them, and a recorder of device-change reports.
// Every wait has a bound so a broken test fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "FakeServices.h"
#include "FuncLayer/Task/ProgressClock.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "ModelRecords.h"
#include "Platform/DiskEvents.h"

namespace vctest {

constexpr std::chrono::seconds kBound{20};

// Answers every scan with the records `machine` builds (fresh ones each
// time: a scan writes into its records). holdNextScan() makes the next scan
// wait until releaseScan().
class ScriptedDisks {
 public:
  using Machine = std::function<std::optional<DiskList>()>;

  explicit ScriptedDisks(Machine machine) : machine_(std::move(machine)) {}

  void set(Machine machine) {
    std::lock_guard lock(m_);
    machine_ = std::move(machine);
  }
  DeviceModule::DiskSource source() {
    return [this] { return scan(); };
  }
  void holdNextScan() {
    std::lock_guard lock(m_);
    hold_ = true;
  }
  // Waits until a held scan has started.
  bool waitHeld() {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, kBound, [this] { return held_; });
  }
  void releaseScan() {
    std::lock_guard lock(m_);
    hold_ = false;
    cv_.notify_all();
  }
  int scans() const {
    std::lock_guard lock(m_);
    return scans_;
  }

 private:
  std::optional<DiskList> scan() {
    std::unique_lock lock(m_);
    ++scans_;
    if (hold_) {
      held_ = true;
      cv_.notify_all();
      cv_.wait_for(lock, kBound, [this] { return !hold_; });
      held_ = false;
    }
    Machine machine = machine_;
    lock.unlock();
    return machine();
  }

  mutable std::mutex m_;
  std::condition_variable cv_;
  Machine machine_;
  bool hold_ = false;
  bool held_ = false;
  int scans_ = 0;
};

// Records every sleep. A sleep ends when the test releases it or the
// sleeper's stop condition holds; sleeps of pass-through threads (and all
// sleeps once run() was called) end after a millisecond.
class StepClock : public ProgressClock {
 public:
  StepClock() { passThrough(std::this_thread::get_id()); }

  void passThrough(std::thread::id thread) {
    std::lock_guard lock(m_);
    free_.insert(thread);
  }
  void run() {
    std::lock_guard lock(m_);
    running_ = true;
  }

  uint64_t NowMs() override { return now_.load(); }
  void advance(std::chrono::milliseconds by) { now_ += static_cast<uint64_t>(by.count()); }

  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::chrono::milliseconds duration,
               const std::function<bool()>& done) override {
    size_t ticket = 0;
    {
      std::lock_guard own(m_);
      if (free_.count(std::this_thread::get_id()) || running_) {
        ticket = 0;
      } else {
        sleeps_.push_back(duration);
        ticket = sleeps_.size();
        cv_.notify_all();
      }
    }
    if (ticket == 0) return cv.wait_for(lock, std::chrono::milliseconds(1), done);
    while (!done() && !released(ticket)) cv.wait_for(lock, std::chrono::milliseconds(1));
    return done();
  }

  // Waits until the n-th stepped sleep has begun; answers its duration.
  std::optional<std::chrono::milliseconds> waitForSleep(size_t n) {
    std::unique_lock lock(m_);
    if (!cv_.wait_for(lock, kBound, [&] { return sleeps_.size() >= n; })) return std::nullopt;
    return sleeps_[n - 1];
  }
  // Ends the oldest sleep not yet ended.
  void release() {
    std::lock_guard lock(m_);
    ++released_;
  }
  size_t sleepCount() const {
    std::lock_guard lock(m_);
    return sleeps_.size();
  }

 private:
  bool released(size_t ticket) {
    std::lock_guard lock(m_);
    return released_ >= ticket;
  }

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::set<std::thread::id> free_;
  std::vector<std::chrono::milliseconds> sleeps_;
  size_t released_ = 0;
  bool running_ = false;
  std::atomic<uint64_t> now_{0};
};

// A change source the test drives: change() is told to the next question;
// endless() makes every question answer "changed"; underWay() says whether
// a change is under way.
class ManualEvents : public vc::DiskEvents {
 public:
  void change() {
    std::lock_guard lock(m_);
    pending_ = true;
  }
  void endless() {
    std::lock_guard lock(m_);
    endless_ = true;
  }
  void underWay(bool on) {
    std::lock_guard lock(m_);
    underWay_ = on;
  }
  bool takeChanges() override {
    std::lock_guard lock(m_);
    return std::exchange(pending_, false) || endless_;
  }
  bool changeUnderWay() override {
    std::lock_guard lock(m_);
    return underWay_;
  }

 private:
  std::mutex m_;
  bool pending_ = false;
  bool endless_ = false;
  bool underWay_ = false;
};

class Reports {
 public:
  DeviceModule::DevChangeCallback callback() {
    return [this](const DeviceModule::DiskList& list) {
      std::lock_guard lock(m_);
      lists_.push_back(list);
      cv_.notify_all();
    };
  }
  size_t count() const {
    std::lock_guard lock(m_);
    return lists_.size();
  }
  DeviceModule::DiskList at(size_t i) const {
    std::lock_guard lock(m_);
    return lists_.at(i);
  }
  bool waitFor(size_t n, std::chrono::seconds bound = kBound) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, bound, [&] { return lists_.size() >= n; });
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<DeviceModule::DiskList> lists_;
};

// A module over scripted disks, filled by one synchronous scan; no monitor
// runs. Reports made after the scan are recorded.
struct ScannedModel {
  explicit ScannedModel(ScriptedDisks::Machine machine) : disks(std::move(machine)) {
    DeviceModule::Services services;
    services.diskSource = disks.source();
    services.nfs = std::make_shared<FakeNfsService>();
    module = std::make_unique<DeviceModule>(services);
    module->GetAllDiskInfoResume();
    module->setDevChangeCallback(reports.callback());
  }
  ScriptedDisks disks;
  Reports reports;
  std::unique_ptr<DeviceModule> module;
};

inline std::vector<std::string> DiskIds(const DeviceModule::DiskList& list) {
  std::vector<std::string> ids;
  for (const UIDiskEntry& disk : list) ids.push_back(disk.diskIdentifier.value_or("?"));
  return ids;
}

}  // namespace vctest
