// Engine tasks and factories that record what TaskModule does with them:
// the parameters, setters and device model they receive, the thread they run
// on, and the stop request. Each task ends with 100 when it runs.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LogicalLayer/TaskModule/TaskEngines.h"
#include "LogicalLayer/TaskModule/TaskUsageReports.h"

namespace vctest {

// What every fake task records.
struct RunRecord {
  // The record is filled on whichever thread runs the task and read by the test from its own.
  // `thread` is a plain field, so it is readable only once `ran` is seen true: run() writes it
  // before that atomic store. A second run overwrites `thread` and raises `runs` to 2, so `runs`
  // is what tells one run from several.
  std::atomic<bool> ran{false};
  std::atomic<int> runs{0};
  std::thread::id thread;
  std::atomic<bool> stopped{false};
  void run(CTaskProgress& progress) {
    thread = std::this_thread::get_id();
    ran = true;
    ++runs;
    // The final value goes out last. A test that has waited for 100 therefore finds `thread`,
    // `ran` and `runs` already written.
    progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 100, 0);
  }
};

// Serves as the system clone, disk clone, installer and BitLocker engine alike, since FakeEngines
// hands this one type out for all four. What is tested is which parameters arrive, not what an
// engine does with them.
class FakeParamTask : public InstallerTaskPort {
 public:
  struct Param {
    int32_t key;
    TaskParam value;
  };
  // Every parameter is recorded first, refused or not. With refuse = {{4, -7}}, adding key 4
  // leaves an entry in `params`, sets *errCode to -7 and returns false. For an accepted key
  // *errCode is not written, so the caller keeps its old value. Repeated keys give repeated
  // entries, in call order.
  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override {
    std::lock_guard lock(m);
    params.push_back({key, value});
    if (auto it = refuse.find(key); it != refuse.end()) {
      *errCode = it->second;
      return false;
    }
    return true;
  }
  void SetDeviceModule(std::shared_ptr<DeviceModule> device) override {
    // Kept apart from `device` so that a call with a null model can be told from no call at all.
    deviceSet = true;
    this->device = std::move(device);
  }
  void setOsBundleIdCallBack(BundleIdCallback callback) override { bundleCallback = std::move(callback); }
  bool TaskFunc() override {
    // `m_progress` is dereferenced here, so it has to be set before the task runs.
    record.run(*m_progress);
    return true;
  }
  // Only notes the request. TaskFunc() never looks at `stopped`, so a task stopped before or
  // during its run still ends with 100.
  void Stop() override { record.stopped = true; }

  std::mutex m;
  std::vector<Param> params;
  std::map<int32_t, int64_t> refuse;  // keys refused with these codes
  bool deviceSet = false;
  std::shared_ptr<DeviceModule> device;
  BundleIdCallback bundleCallback;
  RunRecord record;
};

// Notes that a device model was given but does not hold on to it. AddParameters() accepts every
// path and leaves *errCode alone, so this fake cannot be used to test a refusal.
class FakeFat2ExFat : public Fat2ExFatTaskPort {
 public:
  void SetDeviceModule(std::shared_ptr<DeviceModule> device) override { deviceSet = true; }
  bool AddParameters(const std::string& devicePath, int64_t* errCode) override {
    paths.push_back(devicePath);
    return true;
  }
  bool TaskFunc() override {
    record.run(*m_progress);
    return true;
  }
  bool deviceSet = false;
  std::vector<std::string> paths;
  RunRecord record;
};

class FakeMacOsList : public MacOsListTaskPort {
 public:
  void InitResultCallBack(ResultCallback callback) override { result = std::move(callback); }
  bool TaskFunc() override {
    // The listing is delivered, empty, before the final 100, so a test that waited for 100 knows
    // the callback has returned. With no callback set the task still finishes normally.
    if (result) result({});
    record.run(*m_progress);
    return true;
  }
  ResultCallback result;
  RunRecord record;
};

// Each setter stores its value as text under its own name. A missing key means the setter was
// never called, which differs from a key holding an empty string, and a second call replaces the
// first.
class FakeBitlockerNfs : public BitlockerNfsTaskPort {
 public:
  void setVolumeIdentifer(const std::string& v) override { set["volumeIdentifer"] = v; }
  void setVolume(const std::string& v) override { set["volume"] = v; }
  void setPhyDiskIdentifer(const std::string& v) override { set["phyDiskIdentifer"] = v; }
  void setPhyDiskName(const std::string& v) override { set["phyDiskName"] = v; }
  void setPassword(const std::string& v) override { set["password"] = v; }
  void setRecoveryPassword(const std::string& v) override { set["recoveryPassword"] = v; }
  void setBEKFile(const std::string& v) override { set["bekFile"] = v; }
  // Only the presence of the model is kept, as "set" or "null", so that it fits the string map.
  void setDeviceModule(std::shared_ptr<DeviceModule> device) override { set["deviceModule"] = device ? "set" : "null"; }
  void setIsMount(bool mount) override { set["isMount"] = mount ? "true" : "false"; }
  bool TaskFunc() override {
    record.run(*m_progress);
    return true;
  }
  std::map<std::string, std::string> set;
  RunRecord record;
};

// One factory for every engine; keeps the task it built last of each kind.
class FakeEngines : public CloneTaskFactory,
                    public Fat2ExFatTaskFactory,
                    public InstallerTaskFactory,
                    public BitLockerTaskFactory,
                    public BitlockerNfsTaskFactory,
                    public std::enable_shared_from_this<FakeEngines> {
 public:
  // The assignment yields `param`, which then converts to the returned interface: test and caller
  // share one task. Four makers write `param`, so making a disk clone after a system clone drops
  // the test's hold on the first one.
  std::shared_ptr<ParameterTask> makeSystemClone() override { return param = std::make_shared<FakeParamTask>(); }
  std::shared_ptr<ParameterTask> makeDiskClone() override { return param = std::make_shared<FakeParamTask>(); }
  std::shared_ptr<Fat2ExFatTaskPort> makeFat2ExFat() override { return fat = std::make_shared<FakeFat2ExFat>(); }
  std::shared_ptr<MacOsListTaskPort> makeMacOsList() override { return list = std::make_shared<FakeMacOsList>(); }
  std::shared_ptr<InstallerTaskPort> makeInstaller() override { return param = std::make_shared<FakeParamTask>(); }
  std::shared_ptr<ParameterTask> makeBitLocker() override { return param = std::make_shared<FakeParamTask>(); }
  std::shared_ptr<BitlockerNfsTaskPort> makeBitlockerNfs() override { return nfs = std::make_shared<FakeBitlockerNfs>(); }

  // Needs the object to be owned by a shared_ptr already; on a stack object shared_from_this()
  // throws std::bad_weak_ptr. The five entries convert to different factory interfaces but share
  // one owner, so tasks made through any of them show up in the fields below.
  TaskEngines all() {
    auto self = shared_from_this();
    return {self, self, self, self, self};
  }

  std::shared_ptr<FakeParamTask> param;
  std::shared_ptr<FakeFat2ExFat> fat;
  std::shared_ptr<FakeMacOsList> list;
  std::shared_ptr<FakeBitlockerNfs> nfs;
};

// Usage reports written as lines, one collector kind per prefix.
class RecordingReports : public TaskUsageReports {
 public:
  // The sinks keep a plain reference to the RecordingReports that made them, so it must outlive
  // every sink still in use.
  struct Clone : CloneInfoSink {
    explicit Clone(RecordingReports& r) : r(r) {}
    // For "disk2" and true the line is "source disk2 system"; for false it is "source disk2".
    void sendClickSelectSourceDiskInfo(const std::string& d, bool s) override { r.add("source " + d + (s ? " system" : "")); }
    void sendClickSelectTargetDiskInfo(const std::string& d) override { r.add("target " + d); }
    void setClone_mode(const std::string& m) override { r.add("mode " + m); }
    void sendClickStartCloneInfo(uint64_t t) override { r.add("start clone " + std::to_string(t)); }
    void sendResultInfo(uint64_t t, bool ok, const std::string& e) override { r.result("clone", t, ok, e); }
    RecordingReports& r;
  };
  struct Fat : Fat2ExfatInfoSink {
    explicit Fat(RecordingReports& r) : r(r) {}
    // BitLocker writes the same "volume " prefix, so the line alone does not show which sink it
    // came from.
    void setTaskVolume(const std::string& v) override { r.add("volume " + v); }
    void sendResultConfirmConvert(uint64_t t) override { r.add("confirm convert " + std::to_string(t)); }
    void sendResultInfo(uint64_t t, bool ok, const std::string& e) override { r.result("convert", t, ok, e); }
    RecordingReports& r;
  };
  struct BitLocker : BitLockerInfoSink {
    explicit BitLocker(RecordingReports& r) : r(r) {}
    void setVolume(const std::string& v) override { r.add("volume " + v); }
    void addPasswordRetryTimes() override { r.add("password retry"); }
    void addRecoveryKeyRetryTimes() override { r.add("recovery retry"); }
    void sendCheckPasswordErrorInfo() override { r.add("password error"); }
    void sendCheckRecoveryKeyErrorInfo() override { r.add("recovery error"); }
    // The line says "turn off", matching the result line below, so expected texts must use those
    // words and not the method's name.
    void sendConfirmTurnOnInfo(uint64_t t) override { r.add("confirm turn off " + std::to_string(t)); }
    void sendResultInfo(uint64_t t, bool ok, const std::string& e) override { r.result("turn off", t, ok, e); }
    RecordingReports& r;
  };

  std::shared_ptr<CloneInfoSink> makeCloneInfo() override { return std::make_shared<Clone>(*this); }
  std::shared_ptr<Fat2ExfatInfoSink> makeFat2ExfatInfo() override { return std::make_shared<Fat>(*this); }
  std::shared_ptr<BitLockerInfoSink> makeBitLockerInfo() override { return std::make_shared<BitLocker>(*this); }

  void add(const std::string& line) {
    std::lock_guard lock(m);
    lines.push_back(line);
  }
  // Takes no lock itself because add() does, and std::mutex must not be locked twice by one
  // thread. ("clone", 7, false, "12") gives "clone result 7 failed 12"; on success `e` is left
  // out.
  void result(const std::string& what, uint64_t t, bool ok, const std::string& e) {
    add(what + " result " + std::to_string(t) + (ok ? " ok" : " failed " + e));
  }
  // Copying out and emptying happen under one lock, so a line added meanwhile lands in this batch
  // or the next, never in both or neither.
  std::vector<std::string> take() {
    std::lock_guard lock(m);
    return std::exchange(lines, {});
  }

  std::mutex m;
  std::vector<std::string> lines;
};

}  // namespace vctest
