// DiskPerfCore: the tool's output on its way to live values and step
// results. The tool's thread queues each piece it reads; the one parse
// thread of a run cuts the stream into documents (FioOutputSplitter) and
// reads their figures. An end-of-step piece makes the parse thread hand back
// the step's text outside documents, so a step waits for its last figures,
// but never longer than drainLimit.
#include "FuncLayer/LibDiskPerf/DiskPerfCore.h"
#include "FuncLayer/LibDiskPerf/FioStatusReader.h"
#include "FuncLayer/Log/OcLog.h"
#include "fmt/format.h"

namespace {

constexpr const char* kErrorTexts[] = {" See Read Error: {}", " rand Read Error: {}", " seq Write Error: {}",
                                       " rand Write Error: {}"};

}  // namespace

void DiskPerfCore::queuePiece(Piece piece) {
  // Output after a stop, or of a step no longer running, is of no use.
  if (!piece.endOfStep && (m_bUserStopped || curTaskStatus_ != 1)) return;
  std::lock_guard lock(resultStrLock);
  perDataQueue.push_back(std::move(piece));
  queueCv_.notify_all();
}

void DiskPerfCore::parseResultAndUpdate() {
  splitter_.finish();  // a stopped run may have left half a document
  for (;;) {
    Piece piece;
    {
      std::unique_lock lock(resultStrLock);
      queueCv_.wait(lock, [this] { return m_bStopParse || !perDataQueue.empty(); });
      if (m_bStopParse) return;
      piece = std::move(perDataQueue.front());
      perDataQueue.pop_front();
    }
    if (piece.endOfStep) {
      std::string text = splitter_.finish();
      std::lock_guard lock(resultStrLock);
      stepText_.emplace(piece.endOfStep, std::move(text));
      queueCv_.notify_all();
      continue;
    }
    for (const std::string& document : splitter_.feed(piece.text)) updatePerfDataToUI(document);
  }
}

std::string DiskPerfCore::drainStep(int32_t step) {
  std::chrono::milliseconds limit;
  {
    std::lock_guard lock(settingsLock_);
    limit = timings_.drainLimit;
  }
  uint64_t mark;
  {
    std::lock_guard lock(resultStrLock);
    mark = ++stepMarks_;
  }
  queuePiece({std::string(), mark});
  std::unique_lock lock(resultStrLock);
  const bool drained = queueCv_.wait_for(lock, limit, [&] {
    return m_bStopParse || (stepText_ && stepText_->first == mark);
  });
  std::string text = drained && stepText_ ? std::move(stepText_->second) : std::string();
  stepText_.reset();
  lock.unlock();
  if (!drained) OcLog::Error(fmt::format("the benchmark output of step {} was not read in time", step));
  if (!text.empty()) OcLog::Error(fmt::format(fmt::runtime(kErrorTexts[step - 1]), text));
  return text;
}

void DiskPerfCore::updatePerfDataToUI(const std::string& document) {
  if (curTaskStatus_ != 1 || m_bUserStopped) return;
  const int32_t step = curTaskStep_;
  const auto figures = FioStatusReader::read(document, step == 3 || step == 4);
  if (!figures || figures->empty()) return;
  RealTimeCallback callback;
  DiskPerfRealTimeReulst live;
  {
    std::lock_guard lock(lock_);
    realTimeResult.iCurStep = step;
    realTimeResult.strSpeed = fmt::format("{:.2f}", figures->speed);
    realTimeResult.strIops = fmt::format("{:.2f}", figures->iops);
    realTimeResult.strDelay = fmt::format("{:.2f}", figures->delay);
    live = realTimeResult;
    callback = pBlockRealResult;
    if (step >= 1 && step <= 4) {
      stepResults_[step - 1] = DiskPerfResult{0, step, std::nullopt, figures->speed, figures->iops, figures->delay};
    }
  }
  if (callback && !m_bUserStopped && curTaskStatus_ == 1) callback(live);
}

int64_t DiskPerfCore::getCacheQueCount() const {
  std::lock_guard lock(resultStrLock);
  return static_cast<int64_t>(perDataQueue.size());
}

void DiskPerfCore::stopParseResultThread() {
  std::lock_guard lock(resultStrLock);
  m_bStopParse = true;
  queueCv_.notify_all();
}

void DiskPerfCore::clearRealTimeDataQueue() {
  std::lock_guard lock(resultStrLock);
  perDataQueue.clear();
}
