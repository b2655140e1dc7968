// A speed-test engine with short pauses and a recorder of its callbacks, for
// tests that run the real benchmark tool on small files.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "FuncLayer/LibDiskPerf/DiskPerfCore.h"
#include "support/TempDir.h"

namespace vctest {

// Collects what a DiskPerfCore reports through its callbacks into lists that a test can wait on
// and compare. attach connects the lists, add appends under the mutex and wakes the waiters, and
// waitUntil and copy read under that same mutex, whichever thread a callback arrives on. The free
// functions further down build the inputs of a short run: quick timings, a task of 16MB in 4KB
// blocks, and executable scripts.
class SpeedTestRecorder {
 public:
  void attach(DiskPerfCore& core) {
    core.initEnvironment([this](bool ok) { add(prepared, ok); },
                         [this](int32_t step, double p) { add(progress, std::make_pair(step, p)); },
                         [this](const DiskPerfRealTimeReulst& r) { add(live, r); },
                         [this](const DiskPerfResult& r) { add(results, r); });
    core.setPStopSpeedTestCallBack([this](bool ok) { add(stops, ok); });
  }

  // The predicate runs with m held, so it reads the lists directly; calling copy inside it would
  // lock m a second time and hang. A false return means the limit passed with the predicate still
  // false.
  template <class Pred>
  bool waitUntil(Pred pred, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, limit, [&] { return pred(); });
  }
  template <class T>
  std::vector<T> copy(const std::vector<T>& list) {
    std::lock_guard lock(m);
    return list;
  }

  std::mutex m;
  std::condition_variable cv;
  std::vector<bool> prepared;
  std::vector<std::pair<int32_t, double>> progress;
  std::vector<DiskPerfRealTimeReulst> live;
  std::vector<DiskPerfResult> results;
  std::vector<bool> stops;

 private:
  template <class T, class V>
  void add(std::vector<T>& list, V value) {
    std::lock_guard lock(m);
    list.push_back(value);
    cv.notify_all();
  }
};

inline DiskPerfTimings fastTimings() {
  DiskPerfTimings t;
  t.tick = std::chrono::milliseconds(250);
  t.blockPause = std::chrono::microseconds(0);
  t.prepareSettle = std::chrono::milliseconds(0);
  t.toolGrace = std::chrono::seconds(20);
  t.drainLimit = std::chrono::seconds(5);
  return t;
}

inline DiskPerfTaskParam smallRun(const std::string& mountPoint) {
  DiskPerfTaskParam p;
  // An entry is assigned first so that the arrows below have an object to write to.
  p.diskPerfEntry = DiskPerfEntry{};
  p.diskPerfEntry->volumeName = "Scratch";
  p.diskPerfEntry->moutPointPath = mountPoint;
  p.diskPerfEntry->phydiskName = "Test Disk";
  p.diskPerfEntry->volumeSize = 2'000'000'000;
  p.strTestDataLen = "16MB";
  p.strTestDataBlockLen = "4KB";
  return p;
}

inline std::string script(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir / name;
  writeFile(path, body);
  ::chmod(path.c_str(), 0755);
  return path;
}

}  // namespace vctest
