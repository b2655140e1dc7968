// DriverEventManager: the disk-arbitration session of the NTFS server.
//
// This machine has no disk-arbitration service; the manager stands in for
// it with a run-loop thread of its own that takes disk events (a mount about
// to happen, an eject about to happen, a device gone) posted by whoever
// stands for the system, turns each into a call of one of the three
// callables the server installs, and answers the approvals. Approvals are
// synchronous for the poster: each call waits until the thread handled it.
//
// Threads: callbacks run on the run-loop thread only. set_*_callback before
// start(); stop() ends the thread even when no event ever came.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// What a refused approval answers (kDAReturnNotPermitted and its text).
struct Dissenter {
  uint32_t status = 0xF8DA0008;
  std::string text;
};

class DriverEventManager {
 public:
  using ApproveFn = std::function<bool(const std::string& bsdName)>;
  using GoneFn = std::function<void(const std::string& bsdName)>;

  ~DriverEventManager();

  void set_eject_callback(ApproveFn callback) { eject_ = std::move(callback); }
  void set_mount_callback(ApproveFn callback) { mount_ = std::move(callback); }
  void set_disappear_callback(GoneFn callback) { disappear_ = std::move(callback); }
  void start();
  void stop();

  // The system's side. Empty names are approved / ignored, as devices
  // without a BSD name are. No answer (approved) when the manager is not running.
  std::optional<Dissenter> diskMountApproval(const std::string& bsdName);
  std::optional<Dissenter> diskEjectApproval(const std::string& bsdName);
  void diskDisappeared(const std::string& bsdName);

 private:
  struct Event {
    int kind;  // 0 mount, 1 eject, 2 gone
    std::string name;
    std::promise<std::optional<Dissenter>> answer;
  };
  std::optional<Dissenter> post(int kind, const std::string& name, bool wait);
  void run();

  ApproveFn eject_;
  ApproveFn mount_;
  GoneFn disappear_;
  std::thread thread_;
  std::mutex lock_;  // guards the fields below
  std::condition_variable wake_;
  std::deque<Event> events_;
  bool running_ = false;
};
