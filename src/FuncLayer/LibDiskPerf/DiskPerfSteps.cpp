// DiskPerfCore: the four tool runs of a speed test, their progress and how
// each ends.
#include <algorithm>
#include <cctype>

#include "FuncLayer/LibDiskPerf/DiskPerfCore.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemLog.h"
#include "fmt/format.h"

namespace {

struct StepText {
  const char* mode;
  const char* jobName;
  const char* logName;
  const char* failure;     // the result's text
  const char* failureLog;  // the console's
};

// The rows follow the step numbers, so step n is row n - 1; a new order here would change which
// test a step runs.
constexpr StepText kSteps[] = {
    {"read", "test-seq-read", "seqRead", "Seq Read Perf Test failed !", "Seq Read Perf Test failed !"},
    {"randread", "test-rand-read", "randRead", "SRand Read Perf Test failed !", "Rand Read Perf Test failed !"},
    {"write", "test-seq-write", "seqWrite", "Seq Write Perf Test failed !", "Seq Write Perf Test failed !"},
    {"randwrite", "test-rand-write", "randWrite", "Rand Write Perf Test failed !", "Rand Write Perf Test failed !"},
};

std::string trimmed(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  // For blank text begin stands at the end and end at the start, so the comparison fails and the
  // result is empty instead of an invalid range.
  return begin < end ? std::string(begin, end) : std::string();
}

std::string cased(std::string text, bool toUpper) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [toUpper](unsigned char c) { return toUpper ? std::toupper(c) : std::tolower(c); });
  return text;
}

// The tool reads ':' in a file name as a separator of several files.
std::string escapedFileName(const std::string& path) {
  std::string out;
  for (char c : path) {
    // The backslash is escaped as well, or one already in the path would be taken as an escape.
    // The path /Volumes/a:b becomes /Volumes/a\:b.
    if (c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The tool's own messages ("fio: ..."), else whatever text it printed.
std::string toolMessage(const std::string& text) {
  std::string messages;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trimmed(text.substr(start, end - start));
    // rfind from position 0 tests only the start of the line. Of the lines "fio: a", "noise" and
    // "fio: b", the first and last are kept, joined by a line break.
    if (line.rfind("fio:", 0) == 0) messages += (messages.empty() ? "" : "\n") + line;
    start = end + 1;
  }
  return messages.empty() ? trimmed(text) : messages;
}

// For the log only: arguments are not quoted, so the line may not work when pasted into a shell.
// The tool gets the argument list itself.
std::string shownCommand(const std::string& program, const std::vector<std::string>& args) {
  std::string line = "\"" + program + "\"";
  for (const auto& a : args) line += " " + a;
  return line;
}

}  // namespace

std::optional<std::vector<std::string>> DiskPerfCore::makeTaskCmd(int32_t step, const DiskPerfTaskParam& param) {
  if (step < 1 || step > 4) return std::nullopt;
  const auto path = getTestFilePath(param);
  if (!path) return std::nullopt;
  {
    std::lock_guard lock(lock_);
    // Set again for each step, so the cleanup deletes the file the tool was really given, even if
    // no preparation ran before.
    testFilePath_ = *path;
  }
  const StepText& s = kSteps[step - 1];
  const DiskPerfCtrlParams& settings = param.usedParam().forStep(step);
  // The parser depends on the JSON format and on the status interval, which yields a document
  // every second for the live values. Group reporting merges the parallel jobs into one set of
  // figures, and the time base keeps the tool running for the whole runtime even when it has
  // covered the file sooner.
  return std::vector<std::string>{
      "--filename=" + escapedFileName(*path),
      "--direct=1",
      fmt::format("--rw={}", s.mode),
      "--ioengine=posixaio",
      "--bs=" + cased(trimmed(param.strTestDataBlockLen), false),
      fmt::format("--iodepth={}", settings.iQueueSize),
      "--size=" + cased(trimmed(param.strTestDataLen), true),
      fmt::format("--numjobs={}", settings.iThreadCount),
      fmt::format("--runtime={}", taskElapseTime()),
      "--time_base=1",
      "--group_reporting",
      fmt::format("--name={}", s.jobName),
      "--output-format=json",
      "--status-interval=1",
      "--loops=1",
  };
}

void DiskPerfCore::runSteps() {
  for (int32_t step = 1; step <= 4; ++step) {
    std::string error;
    const StepEnd end = runStep(step, error);
    finishStep(step, end, error);
    // The first step that fails or is stopped ends the run; finishStep has already dealt with it.
    if (end != StepEnd::Measured) return;
  }
}

DiskPerfCore::StepEnd DiskPerfCore::runStep(int32_t step, std::string& error) {
  DiskPerfTaskParam param;
  {
    std::lock_guard lock(lock_);
    param = curTaskParam;
  }
  const auto args = makeTaskCmd(step, param);
  if (!args) {
    error = "the volume has no mount point";
    return m_bUserStopped ? StepEnd::Stopped : StepEnd::Failed;
  }
  OcLog::Info(fmt::format("{} cmd: {}", kSteps[step - 1].logName, shownCommand(toolFullPath(), *args)));
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(lock_);
    // This test and the publishing of the cancel flag share one hold of lock_, so a stop cannot
    // slip between them and leave the tool running.
    if (m_bUserStopped) return StepEnd::Stopped;
    stepCancel_ = cancel;
    curTaskStep_ = step;
    // Must be set before the tool starts, because queuePiece discards output while the status is
    // not 1.
    curTaskStatus_ = 1;
  }
  const vc::ProcessResult result = runTool(*args, *cancel);
  // Waits until the parse thread has read everything queued so far; without it the last figures
  // could be missing when the result is looked up below.
  const std::string text = drainStep(step);
  {
    std::lock_guard lock(lock_);
    stepCancel_.reset();
  }
  // Judged first, since a tool ended by a stop also looks like a failed one.
  if (m_bUserStopped) return StepEnd::Stopped;
  const bool measured = stepResult(step).has_value();
  // A clean exit is not enough: at least one status document must have given figures.
  if (result.ok() && measured) return StepEnd::Measured;
  error = toolMessage(text);
  // A start error or an overrun outranks the tool's own message. If the tool exits with an error
  // and prints nothing, error stays empty and failStep puts in the step's fixed text.
  if (!result.started) error = result.startError;
  else if (result.timedOut) error = fmt::format("the benchmark tool did not end within its time and was ended");
  else if (error.empty() && result.ok()) error = "the benchmark tool measured nothing";
  return StepEnd::Failed;
}

// The tool runs on a thread of its own; this thread ticks the progress
// meanwhile.
vc::ProcessResult DiskPerfCore::runTool(const std::vector<std::string>& args, const std::atomic<bool>& cancel) {
  DiskPerfTimings timings;
  {
    std::lock_guard lock(settingsLock_);
    timings = timings_;
  }
  vc::ProcessSpec spec;
  spec.program = toolFullPath();
  spec.args = args;
  spec.mergeStderr = true;
  // The spec only borrows the flag; runStep keeps it alive until the tool thread has been joined.
  spec.cancel = &cancel;
  spec.killGrace = timings.stopGrace;
  // With the defaults this is 30 s of run time plus 30 s of grace. A negative run time counts as
  // 0.
  spec.timeout = std::chrono::seconds(std::max(taskElapseTime(), 0)) + timings.toolGrace;
  spec.onOutput = [this](std::string_view piece) { queuePiece({std::string(piece), 0}); };
  {
    std::lock_guard lock(stepLock_);
    // Still true from the step before; left so, the loop below would end at once and no progress
    // would be ticked.
    stepDone_ = false;
  }
  curElapseTime_ = 0;
  vc::ProcessResult result;
  std::thread tool([&] {
    result = vc::ProcessRunner::shared().run(spec);
    std::lock_guard lock(stepLock_);
    stepDone_ = true;
    stepCv_.notify_all();
  });
  std::unique_lock lock(stepLock_);
  while (!stepDone_) {
    // False means a whole tick passed with the tool still running. A stop also wakes this wait,
    // but the loop goes on until the cancelled tool has ended.
    if (!stepCv_.wait_for(lock, timings.tick, [this] { return stepDone_; })) {
      // Released for the tick, because it calls the progress callback and the tool thread needs
      // this lock to report its end.
      lock.unlock();
      timerFired(curTaskStep_);
      lock.lock();
    }
  }
  lock.unlock();
  // The join also makes result readable here, as the tool thread writes it without a lock of its
  // own.
  tool.join();
  return result;
}

// Each tick counts its own length (a second, unless a test shortens it).
void DiskPerfCore::timerFired(int32_t step) {
  if (curTaskStatus_ != 1 || m_bUserStopped) return;
  std::chrono::milliseconds tick;
  {
    std::lock_guard lock(settingsLock_);
    tick = timings_.tick;
  }
  // At least one second, which keeps the division below from dividing by zero.
  const int64_t limitMs = std::max(taskElapseTime(), 1) * int64_t{1000};
  const int64_t elapsedMs = std::min<int64_t>(curElapseTime_.load() + tick.count(), limitMs);
  curElapseTime_ = elapsedMs;
  // Each step owns a quarter of the scale. Step 2 after 15 of 30 seconds gives 12.5 + 25 = 37.5.
  // The cap on the elapsed time holds it at 50 while the tool uses its grace.
  reportProgress(step, elapsedMs * 25.0 / limitMs + 25.0 * (step - 1));
}

void DiskPerfCore::reportProgress(int32_t step, double percent) {
  ProgressCallback callback;
  {
    std::lock_guard lock(lock_);
    callback = pBlockProgress;
  }
  if (callback && !m_bUserStopped) callback(step, percent);
}

void DiskPerfCore::finishStep(int32_t step, StepEnd end, const std::string& error) {
  curElapseTime_ = 0;
  // Nothing is reported or deleted here: stopSecondHalf or the destructor removes the file after
  // joining this thread.
  if (end == StepEnd::Stopped) {
    curTaskStatus_ = 0;
    return;
  }
  if (end == StepEnd::Failed) {
    failStep(step, error);
    return;
  }
  // Steps 1 to 3 report progress alone; their figures stay in stepResults_, and the result
  // callback waits for step 4 or a failure.
  if (step < 4) {
    reportProgress(step, 25.0 * step);
    return;
  }
  clearRealTimeDataQueue();
  // Cleanup and the idle status come before the callbacks, so a screen that reacts to 100 percent
  // finds the file deleted and the engine idle.
  doSpeedTestClean();
  stopParseResultThread();
  curTaskStatus_ = 0;
  reportProgress(4, 100.0);
  ResultCallback callback;
  std::optional<DiskPerfResult> last;
  {
    std::lock_guard lock(lock_);
    callback = pBlockResult;
    last = stepResults_[3];
  }
  if (callback && last && !m_bUserStopped) callback(*last);
}

void DiskPerfCore::failStep(int32_t step, const std::string& error) {
  doSpeedTestClean();
  // From here on queuePiece and updatePerfDataToUI drop late output, so no live value follows the
  // failure.
  curTaskStatus_ = 2;
  stopParseResultThread();
  DiskPerfResult failure;
  // A failure in step 2 carries -0x01060002.
  failure.iRetCode = convertUIErrorCode(step);
  failure.iStepType = step;
  failure.strErrInfo = error.empty() ? kSteps[step - 1].failure : error;
  ResultCallback callback;
  {
    std::lock_guard lock(lock_);
    callback = pBlockResult;
  }
  if (callback && !m_bUserStopped) callback(failure);
  vc::SystemLog::write(std::string(kSteps[step - 1].failureLog) + (error.empty() ? "" : " " + error));
  // Sent after the result and moves the bar to the end of the failed step, such as 50 for step 2,
  // not to 100.
  reportProgress(step, 25.0 * step);
}
