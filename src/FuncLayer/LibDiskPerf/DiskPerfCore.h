// DiskPerfCore: the speed-test engine. It writes a test file onto the chosen
// volume (the preparation), then runs the benchmark tool four times against
// it (1 sequential read, 2 random read, 3 sequential write, 4 random write),
// each for taskElapseTime seconds, turns the tool's JSON status into live
// values and step results, and can save a report workbook. The test file is
// removed when a run ends, fails or is stopped.
//
// The tool runs with argv (no shell) in its own process group: a stop, or a
// step that overruns its time by toolGrace, ends the whole group. Every step
// ends with a result or an error: a tool that fails, cannot start, overruns
// or measures nothing fails its step, with the tool's own "fio: ..." message
// when it printed one.
//
// Callbacks (set with initEnvironment) arrive on the engine's threads, never
// under one of its locks: the preparation callback on the preparation
// thread, live values on the parse thread, progress (every tick and at the
// end of each step) and results on the run thread, the stop callback on the
// global queue. A screen hops to its main queue before it touches a view.
// After a stop is asked for, only the stop callback follows. Records are
// handed over as copies.
//
// Threads: the public members may be called from any thread, but a run is
// driven by one caller (the screen); the destructor stops a run and waits
// for every thread of the engine, so it must not run inside one of the
// engine's own callbacks.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FuncLayer/LibDevMan/TwkToolRunner.h"
#include "FuncLayer/LibDevMan/TwkVolumeEntry.h"
#include "FuncLayer/LibDiskPerf/DiskPerReport.h"
#include "FuncLayer/LibDiskPerf/DiskPerfResult.h"
#include "FuncLayer/LibDiskPerf/DiskPerfTaskParam.h"
#include "FuncLayer/LibDiskPerf/FioOutputSplitter.h"
#include "Platform/Dispatch.h"
#include "Platform/ProcessRunner.h"

// The pauses and bounds of a run; tests shorten them.
struct DiskPerfTimings {
  std::chrono::milliseconds tick{1000};           // progress timer
  std::chrono::microseconds blockPause{100};      // between test-file blocks
  std::chrono::milliseconds prepareSettle{1000};  // after the test file is written
  std::chrono::milliseconds toolGrace{30'000};    // beyond the run time before a step's tool is ended
  std::chrono::milliseconds stopGrace{500};       // from SIGTERM to SIGKILL of the tool's group
  std::chrono::milliseconds drainLimit{5'000};    // for the last output of a step to be parsed
};

class DiskPerfCore {
 public:
  static constexpr const char* kTestFileName = "tarnwick_disk_perf.data";
  static constexpr uint64_t kBlockBytes = 1u << 20;

  using PrepareCallback = std::function<void(bool prepared)>;
  using ProgressCallback = std::function<void(int32_t step, double percent)>;
  using RealTimeCallback = std::function<void(const DiskPerfRealTimeReulst&)>;
  using ResultCallback = std::function<void(const DiskPerfResult&)>;
  using StopCallback = std::function<void(bool)>;

  DiskPerfCore();
  ~DiskPerfCore();
  DiskPerfCore(const DiskPerfCore&) = delete;
  DiskPerfCore& operator=(const DiskPerfCore&) = delete;

  // Settings (before a run).
  std::string toolFullPath() const;
  void setToolFullPath(const std::string& path);
  int32_t taskElapseTime() const { return taskElapseTime_.load(); }
  void setTaskElapseTime(int32_t seconds) { taskElapseTime_.store(seconds); }
  void setTimings(const DiskPerfTimings& timings);

  void initEnvironment(PrepareCallback prepare, ProgressCallback progress, RealTimeCallback realTime,
                       ResultCallback result);
  void setPStopSpeedTestCallBack(StopCallback callback);
  // Writes the test file on a thread of its own; false (and no callback)
  // when the parameters are invalid or a run is still going. Unlocks an
  // encrypted volume without a mount point first (blocking the caller).
  bool startPrepareTask(const DiskPerfTaskParam& param);
  // Runs the four steps; false when the parameters are invalid or a run is
  // still going.
  bool startDiskPerfDetect(const DiskPerfTaskParam& param);
  // Always true; the rest happens on the global queue and ends with the
  // stop callback.
  bool stopDiskPerfDetect();
  // Writes the report of the last run into `folder` (DiskPerReport).
  bool saveDiskPerfReprot(const std::string& folder, const DiskPerReport::SaveCallback& callback);

  // Run state.
  int32_t curTaskStep() const { return curTaskStep_.load(); }
  int32_t curTaskStatus() const { return curTaskStatus_.load(); }  // 0 idle, 1 running, 2 failed
  std::optional<std::string> testFilePath() const;
  // The measured result of step 1 to 4 of the last run, if it has one.
  std::optional<DiskPerfResult> stepResult(int32_t step) const;
  // Output pieces waiting for the parse thread.
  int64_t getCacheQueCount() const;

  static bool checkTaskParamValid(const DiskPerfTaskParam* param);
  // 16 MB when no size text of the table occurs in `text` (the last match wins).
  static uint64_t getFileSizeFromStr(const std::string& text);
  // The test file at the volume's mount point (the console user's home for
  // "/"); nullopt when the volume has no mount point.
  static std::optional<std::string> getTestFilePath(const DiskPerfTaskParam& param);
  static int64_t convertUIErrorCode(int64_t code);
  // Unlocks and mounts an encrypted volume (the password on the disk tool's
  // standard input only).
  static bool decryptDiskVolume(const std::string& identifier, const std::string& password);
  // The tool's arguments for step 1 to 4; nullopt without a test-file path.
  // Sets testFilePath() as it goes.
  std::optional<std::vector<std::string>> makeTaskCmd(int32_t step, const DiskPerfTaskParam& param);
  // The system's shared-memory limits are left alone: the tool's I/O engine
  // needs none of them raised.
  void repairShmSegment() {}
  void doSpeedTestClean();

  // The volumes a speed test may run on, straight from the disk enumerator
  // (internal disks first); nullopt when there are no disks at all.
  static std::optional<std::vector<DiskPerfEntry>> getDiskListForDiskPerfDetect(
      std::shared_ptr<TwkToolRunner> runner = nullptr);
  static bool isFilterDisk(const TwkVolumeEntry* volume);

 private:
  enum class StepEnd { Measured, Failed, Stopped };
  struct Piece {
    std::string text;
    uint64_t endOfStep = 0;  // the mark of an end-of-step piece, 0 for output
  };

  void resetParams();
  bool busy() const;
  void reapThreads();
  bool doPrepareingJob(DiskPerfTaskParam param);
  std::optional<std::string> resolveMountPoint(const std::string& identifier) const;

  void runSteps();
  StepEnd runStep(int32_t step, std::string& error);
  vc::ProcessResult runTool(const std::vector<std::string>& args, const std::atomic<bool>& cancel);
  void timerFired(int32_t step);
  void finishStep(int32_t step, StepEnd end, const std::string& error);
  void failStep(int32_t step, const std::string& error);
  void reportProgress(int32_t step, double percent);

  void parseResultAndUpdate();
  void queuePiece(Piece piece);
  std::string drainStep(int32_t step);
  void updatePerfDataToUI(const std::string& document);
  void stopParseResultThread();
  void clearRealTimeDataQueue();
  void stopSecondHalf();

  // Settings.
  mutable std::mutex settingsLock_;  // guards toolFullPath_ and timings_
  std::string toolFullPath_;
  DiskPerfTimings timings_;
  std::atomic<int32_t> taskElapseTime_{30};

  // Run state, read by every thread.
  std::atomic<int32_t> curTaskStep_{1};
  std::atomic<int32_t> curTaskStatus_{0};
  std::atomic<bool> m_bUserStopped{false};
  std::atomic<bool> m_bStopParse{false};
  std::atomic<int64_t> curElapseTime_{0};  // milliseconds of the running step, counted by the ticks

  mutable std::mutex lock_;  // guards everything below up to the threads
  PrepareCallback pBlockPrepareResult;
  ProgressCallback pBlockProgress;
  RealTimeCallback pBlockRealResult;
  ResultCallback pBlockResult;
  StopCallback pStopSpeedTestCallBack;
  DiskPerfTaskParam curTaskParam;
  std::optional<std::string> testFilePath_;
  std::optional<DiskPerfResult> stepResults_[4];
  DiskPerfRealTimeReulst realTimeResult;
  std::shared_ptr<std::atomic<bool>> stepCancel_;  // ends the running step's tool
  std::optional<std::pair<std::string, std::string>> unlockedMountPoint_;  // identifier, mount point

  // The run thread waits on this for its step's tool (stepDone_) between ticks.
  std::mutex stepLock_;
  std::condition_variable stepCv_;
  bool stepDone_ = false;

  // Output pieces for the parse thread.
  mutable std::mutex resultStrLock;
  std::condition_variable queueCv_;
  std::deque<Piece> perDataQueue;
  uint64_t stepMarks_ = 0;                                    // end-of-step pieces queued so far
  std::optional<std::pair<uint64_t, std::string>> stepText_;  // the text of a drained step, by its mark
  FioOutputSplitter splitter_;           // parse thread only

  std::mutex threadsLock_;  // guards the thread handles
  std::thread pPrePareThread;
  std::thread runThread_;
  std::thread pParsePerDataThread;
  std::atomic<bool> preparing_{false};
  std::atomic<bool> running_{false};
  vc::Group stopJobs_;

  DiskPerReport reportmaker;
};
