// DriverEventManager: the disk-arbitration session of the NTFS server.
//
// The manager registers a session with the platform's disk arbitration
// (vc::DiskArbitrationSession: the system's tools ask it before they mount a
// volume or eject a disk, and tell it when a device disappeared) and runs a
// run-loop thread of its own that takes those disk events, turns each into a
// call of one of the three callables the server installs, and answers the
// approvals. The diskMountApproval / diskEjectApproval / diskDisappeared
// entry points post the same events directly. Approvals are synchronous for
// the poster: each call waits until the thread handled it.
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

#include "Platform/DiskArbitration.h"

// What a refused approval answers (kDAReturnNotPermitted and its text).
using Dissenter = vc::DiskDissent;

class DriverEventManager {
 public:
  using ApproveFn = std::function<bool(const std::string& bsdName)>;
  using GoneFn = std::function<void(const std::string& bsdName)>;

  ~DriverEventManager();

  void set_eject_callback(ApproveFn callback) { eject_ = std::move(callback); }
  void set_mount_callback(ApproveFn callback) { mount_ = std::move(callback); }
  void set_disappear_callback(GoneFn callback) { disappear_ = std::move(callback); }
  // Starts the run-loop thread and registers the session in
  // `sessionFolder` (empty: the machine's, vc::DiskArbitration::folder()).
  // The thread runs even when the session cannot be registered.
  void start(const std::string& sessionFolder = {});
  void stop();
  // The session is registered with the system.
  bool registered() const { return registered_; }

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

  vc::DiskArbitrationSession session_;
  bool registered_ = false;
  ApproveFn eject_;
  ApproveFn mount_;
  GoneFn disappear_;
  std::thread thread_;
  std::mutex lock_;  // guards the fields below
  std::condition_variable wake_;
  std::deque<Event> events_;
  bool running_ = false;
};
