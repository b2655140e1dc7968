/*
 * Runs one scan as a task and passes its progress and result on. TaskFunc builds the scanner on
 * its own stack, lends it to Stop and StopScanning through scanner_ while it runs, then keeps the
 * tree and sends the final value. The mutex covers these hand-overs but not the scan itself, so a
 * stop request need not wait for the scan to end.
 */
#include "LogicalLayer/TaskModule/SpaceAnalysis.h"

#include "LogicalLayer/TaskModule/PosixDirectoryReader.h"
#include "Platform/Dispatch.h"
#include "Platform/SystemLog.h"

#include <cstdio>

// The base is initialised first, so it reads env.engineClock before env is moved into env_.
SpaceAnalysis::SpaceAnalysis(Environment env) : ITask(env.engineClock), env_(std::move(env)) {
  if (!env_.reader) env_.reader = &PosixDirectoryReader::sharedInstance();
  if (!env_.pool) env_.pool = &vc::Dispatch::global();
}

bool SpaceAnalysis::addParameters(const std::string& mountPoint, int64_t* errCode) {
  {
    std::lock_guard lock(m_);
    rootDir_ = mountPoint;
  }
  if (errCode) *errCode = 0;
  return true;
}

bool SpaceAnalysis::TaskFunc() {
  CTaskProgress& engine = *m_progress;
  ScanProgress progress(
      [&engine](int32_t value, const std::string& path) {
        engine.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, value, 0, path);
      },
      env_.progressClock);
  SpaceScanner scanner(*env_.reader, *env_.pool, progress,
                       [](const std::string& line) { vc::SystemLog::write(line); });
  std::string root;
  {
    std::lock_guard lock(m_);
    root = rootDir_;
    // Set under the same lock as the flag is read: a stop either came earlier and is seen here, or
    // comes later and finds scanner_.
    scanner_ = &scanner;
    if (stopRequested_) scanner.stop();
  }
  ScanOutcome outcome = scanner.scan(root);
  {
    // Clears the pointer before the scanner leaves scope, and sets the tree before the final
    // report, so a callback on 100 already finds it.
    std::lock_guard lock(m_);
    scanner_ = nullptr;
    finished_ = true;
    if (outcome.code == SpaceScanner::kDone) tree_ = std::make_shared<const ScanTree>(std::move(outcome.root));
  }
  if (outcome.code == SpaceScanner::kDone) std::printf("----100----\n");
  engine.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, outcome.code, 0, std::string());
  char line[96];
  std::snprintf(line, sizeof line, "new count:%llu, free count:%llu",
                static_cast<unsigned long long>(ItemCounters::made.load()),
                static_cast<unsigned long long>(ItemCounters::freed.load()));
  vc::SystemLog::write(line);
  return true;
}

void SpaceAnalysis::Stop() {
  // Has to be declared before the lock: locals are destroyed in reverse order, so m_ is free again
  // when the tree goes.
  std::shared_ptr<const ScanTree> dropped;  // let go of outside the lock
  std::lock_guard lock(m_);
  if (finished_) {
    dropped = std::move(tree_);
    return;
  }
  stopRequested_ = true;
  if (scanner_) scanner_->stop();
}

void SpaceAnalysis::StopScanning() {
  std::lock_guard lock(m_);
  if (finished_) return;
  stopRequested_ = true;
  if (scanner_) scanner_->stop();
}

std::shared_ptr<const ScanTree> SpaceAnalysis::tree() const {
  std::lock_guard lock(m_);
  return tree_;
}
