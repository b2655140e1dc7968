// TwkToolSession: the tools of one pass of storage reads, and the outputs
// that the pass reads more than once.
//
// A full scan asks for the free-space listing, the storage report of the
// system profiler and the APFS volume-group listing once per volume or disk;
// their answers cannot change in a way that matters within one pass, so the
// first answer of a pass serves the rest of it. A pass is opened by every
// public operation of the readers; nested passes share the outermost one,
// and closing it forgets everything, so the next operation reads afresh.
//
// Threads: one session serves one reader family on one thread at a time (the
// enumerator and the readers it owns).
#pragma once

#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "FuncLayer/LibDevMan/TwkDfResultEntry.h"
#include "FuncLayer/LibDevMan/TwkSystemDiskEntry.h"
#include "FuncLayer/LibDevMan/TwkToolRunner.h"
#include "Platform/Plist.h"

class TwkToolSession {
 public:
  // `runner` null: TwkToolRunner::shared().
  explicit TwkToolSession(std::shared_ptr<TwkToolRunner> runner = nullptr);

  TwkToolRunner& runner() { return *runner_; }
  const std::shared_ptr<TwkToolRunner>& runnerPtr() const { return runner_; }

  class Pass {
   public:
    explicit Pass(TwkToolSession& session);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    TwkToolSession& session_;
  };

  // "diskutil info -plist ID" (never kept); nothing for an empty identifier.
  std::optional<vc::PlistValue> info(const std::string& identifier);
  // "diskutil list -plist", or "diskutil list -plist ID" (never kept).
  std::optional<vc::PlistValue> listing(const std::string& identifier = std::string());

  // "/bin/df -l" by identifier.
  const TwkDfTable& dfTable();
  // "system_profiler SPStorageDataType -xml"; nothing when it fails.
  const std::optional<vc::PlistValue>& storageReport();
  // The system volumes (TwkSystemDisk::getAllSystemDiskList).
  const std::optional<std::vector<TwkSystemDiskEntry>>& systemDisks();

 private:
  void forget();

  std::shared_ptr<TwkToolRunner> runner_;
  int depth_ = 0;
  std::optional<TwkDfTable> df_;
  std::optional<std::optional<vc::PlistValue>> storage_;
  std::optional<std::optional<std::vector<TwkSystemDiskEntry>>> systems_;
};
