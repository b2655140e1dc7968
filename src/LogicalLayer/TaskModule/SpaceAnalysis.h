// SpaceAnalysis: the task that measures how the space below one folder (a
// volume's mount point) is used, with SpaceScanner, and keeps the finished
// tree for the interface's folder queries.
//
// Reports go through the task's progress engine as progress type 1, code 0,
// a value 0..99 with the path being read, then exactly one final value: 100
// with an empty text once the tree is ready (the tree is set before), the
// stop code -0x1080001 when the scan was stopped, or -0x1080002 when the root
// cannot be read as a folder.
//
// Ownership: owned by std::shared_ptr (ITask::Execute). The finished tree is
// shared with queries under way, so letting go of it never pulls it from
// under a reader.
//
// Threads: addParameters, Stop, StopScanning and tree may be called from any
// thread; TaskFunc runs on the task's own thread. None of them waits.
#pragma once

#include "FuncLayer/Task/ITask.h"
#include "LogicalLayer/TaskModule/DirectoryReader.h"
#include "LogicalLayer/TaskModule/ScanTree.h"
#include "LogicalLayer/TaskModule/SpaceScanner.h"

#include <memory>
#include <mutex>
#include <string>

class SpaceAnalysis : public ITask {
 public:
  struct Environment {
    DirectoryReader* reader = nullptr;  // null: PosixDirectoryReader::sharedInstance()
    vc::Queue* pool = nullptr;          // null: vc::Dispatch::global()
    ScanProgress::Clock progressClock;  // empty: the steady clock
    std::shared_ptr<ProgressClock> engineClock;  // null: the system clock
  };

  SpaceAnalysis() : SpaceAnalysis(Environment()) {}
  explicit SpaceAnalysis(Environment env);

  // Sets the folder to scan. The text is not checked here; a root that cannot
  // be read is reported when the scan runs. Sets *errCode to 0.
  bool addParameters(const std::string& mountPoint, int64_t* errCode);
  bool TaskFunc() override;
  // Before or while the scan runs: asks it to stop. After it finished: lets
  // go of the tree, so later queries find nothing. Returns at once.
  void Stop() override;
  // Asks a scan that has not finished to stop; a finished tree stays.
  void StopScanning();
  // The finished tree, or null before the report of 100 and after Stop.
  std::shared_ptr<const ScanTree> tree() const;

 private:
  Environment env_;
  mutable std::mutex m_;  // guards every field below
  std::string rootDir_;
  std::shared_ptr<const ScanTree> tree_;
  bool finished_ = false;      // the scan has ended, whichever way
  bool stopRequested_ = false;  // asked before the scanner existed
  SpaceScanner* scanner_ = nullptr;  // the running scan, owned by TaskFunc's frame
};
