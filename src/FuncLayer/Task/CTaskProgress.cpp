#include "FuncLayer/Task/CTaskProgress.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr uint32_t kTimerLastStep = 99;
}

CTaskProgress::CTaskProgress(unsigned int maxValue, std::shared_ptr<ProgressClock> clock, Timing timing)
    : m_maxValue(maxValue), m_clock(clock ? std::move(clock) : ProgressClock::System()), m_timing(timing) {}

CTaskProgress::~CTaskProgress() {
  std::lock_guard control(m_timerControlMutex);
  StopAndJoinTimer();
}

void CTaskProgress::SetCallback(void* userData, ProgressCallback callback) {
  std::lock_guard lock(m_mutex);
  m_userData = userData;
  m_callback = std::move(callback);
}

void CTaskProgress::SetCallback2(void* userData, TextCallback callback) {
  std::lock_guard lock(m_mutex);
  m_userData = userData;
  m_callback2 = std::move(callback);
}

bool CTaskProgress::IsTimedType(TASK_PROGRESSTYPE type) {
  return type == TASK_PROGRESSTYPE_TIMED || type == TASK_PROGRESSTYPE_TIMED_STEPPED;
}

// The difference is unsigned so that a clock set back lets the next report through.
bool CTaskProgress::ThrottlePassesLocked(uint64_t now, bool isHundred) const {
  return isHundred || now - m_lastCallTime > m_timing.throttleMs;
}

void CTaskProgress::ReportLocked(TASK_PROGRESSTYPE type, int32_t value, uint32_t code) {
  if (m_callback) m_callback(m_userData, type, value, code);
}

bool CTaskProgress::WaitLocked(std::unique_lock<std::mutex>& lock, uint32_t ms) {
  return m_clock->WaitFor(lock, m_cv, std::chrono::milliseconds(ms), [this] { return !m_timerRunning; });
}

void CTaskProgress::SetAbsoluteValue(TASK_PROGRESSTYPE type, int value, unsigned int code) {
  std::printf("progressType = %d, i32Value = %d\n", static_cast<int>(type), value);
  if (value < 0) {
    StopTimer();
    std::lock_guard lock(m_mutex);
    ReportLocked(type, value, code);
    return;
  }
  std::lock_guard lock(m_mutex);
  m_isChanged = value > m_lastValue;
  if (!m_isChanged) return;
  // Recorded before the throttle: a held-back value still counts as the last one.
  m_progressType = type;
  m_lastValue = value;
  uint64_t now = m_clock->NowMs();
  if (!ThrottlePassesLocked(now, value == 100)) return;
  m_lastCallTime = now;
  ReportLocked(type, m_lastValue, code);
}

void CTaskProgress::SetAbsoluteValue(TASK_PROGRESSTYPE type, int value, unsigned int code,
                                     const std::string& text) {
  std::lock_guard lock(m_mutex);
  uint64_t now = m_clock->NowMs();
  if (value >= 0 && !ThrottlePassesLocked(now, value == 100)) return;
  m_lastCallTime = now;
  if (m_callback2) m_callback2(m_userData, type, value, code, text.c_str());
}

void CTaskProgress::SetStage(TASK_PROGRESSTYPE type, unsigned int start, unsigned int end, unsigned int code,
                             unsigned int seconds) {
  bool timed = IsTimedType(type);
  if (timed) {
    // A timer left from an earlier stage ends before this stage's gap is set.
    std::lock_guard control(m_timerControlMutex);
    StopAndJoinTimer();
  }
  {
    std::lock_guard lock(m_mutex);
    m_stageStart = start;
    m_stageEnd = end;
    m_progressType = type;
    m_stageCode = code;
    // Before any value was accepted the last value is -1, which readers take as
    // a failure; a stage start reports 0 instead.
    ReportLocked(type, std::max(m_lastValue, 0), code);
    if (!timed) return;
    m_gapTime = seconds > 10 ? seconds * 1000 / 100 : DefaultGap(type);
  }
  StartTimer();
  std::unique_lock lock(m_mutex);
  WaitLocked(lock, m_timing.stageSettleMs);
}

void CTaskProgress::SetStageValue(int value, unsigned int code) {
  if (value == 100 || value < 0) StopTimer();
  std::unique_lock lock(m_mutex);
  if (value < 0) {
    ReportLocked(m_progressType, value, code);
    return;
  }
  if (m_stageStart == 0 && m_stageEnd == 0) {
    TASK_PROGRESSTYPE type = m_progressType;
    lock.unlock();
    SetAbsoluteValue(type, value, code);
    return;
  }
  uint64_t span = static_cast<uint64_t>(m_stageEnd) - m_stageStart + (m_stageEnd == 100 ? 1 : 0);
  int64_t mapped = static_cast<int64_t>(m_stageStart) + static_cast<int64_t>(value * span / 100) - 1;
  // A stage that starts at 0 would map its first values to -1, a failure code.
  int32_t absolute = static_cast<int32_t>(std::max<int64_t>(mapped, 0));
  m_isChanged = absolute != m_lastValue;
  if (!m_isChanged) return;
  uint64_t now = m_clock->NowMs();
  if (!ThrottlePassesLocked(now, value == 100)) return;
  m_lastCallTime = now;
  m_lastValue = absolute;
  ReportLocked(m_progressType, absolute, code);
}

void CTaskProgress::StartTimer() {
  std::puts("start timer");
  std::lock_guard control(m_timerControlMutex);
  if (m_timerThread.joinable()) {
    // Never two timers: the old one ends first, and its stop clears the gap.
    uint32_t gap;
    {
      std::lock_guard lock(m_mutex);
      gap = m_gapTime;
    }
    StopAndJoinTimer();
    std::lock_guard lock(m_mutex);
    m_gapTime = gap;
  }
  {
    std::lock_guard lock(m_mutex);
    m_timerRunning = true;
  }
  m_timerThread = std::thread([this] { TimerFunc(); });
}

void CTaskProgress::StopTimer() {
  std::puts("stop timer");
  std::lock_guard control(m_timerControlMutex);
  StopAndJoinTimer();
}

// Needs m_timerControlMutex.
void CTaskProgress::StopAndJoinTimer() {
  if (!m_timerThread.joinable()) return;
  {
    std::lock_guard lock(m_mutex);
    m_timerRunning = false;
    m_gapTime = 0;
  }
  m_cv.notify_all();
  // The timer's own steps never stop it; should that change, its handle is
  // joined at the next stop from another thread instead of here.
  if (m_timerThread.get_id() == std::this_thread::get_id()) return;
  m_timerThread.join();
}

void CTaskProgress::TimerFunc() {
  uint32_t counter = 0;
  std::unique_lock lock(m_mutex);
  int64_t countdown = m_gapTime;
  for (;;) {
    if (!m_timerRunning) {
      lock.unlock();
      std::puts("timer out");
      return;
    }
    uint32_t gap = m_gapTime;
    if (gap > 1000) {
      if (countdown > 0) {
        WaitLocked(lock, m_timing.longGapSliceMs);
        countdown -= m_timing.longGapSliceMs;
        continue;
      }
      countdown = gap;
    } else if (WaitLocked(lock, gap)) {
      continue;  // stopped while waiting: no further step
    }
    unsigned int code = m_stageCode;
    lock.unlock();
    SetStageValue(static_cast<int>(++counter), code);
    if (counter == kTimerLastStep) {
      std::puts("99 timer out");
      return;
    }
    lock.lock();
  }
}

unsigned int CTaskProgress::CalcGapValue() const {
  std::lock_guard lock(m_mutex);
  return DefaultGap(m_progressType);
}

// Types 3 and 4 step every 100 ms; a type-2 stage without an estimate runs its
// steps back to back.
uint32_t CTaskProgress::DefaultGap(TASK_PROGRESSTYPE type) {
  return (type == TASK_PROGRESSTYPE_STEPPED || type == TASK_PROGRESSTYPE_TIMED_STEPPED) ? 100 : 0;
}

uint64_t CTaskProgress::GetSystemTime() const { return m_clock->NowMs(); }

void CTaskProgress::GetAbsoluteValue(double* out, std::string& text) const {
  std::lock_guard lock(m_mutex);
  if (out) *out = m_lastValue / 100.0;
  text = m_text;
}

bool CTaskProgress::IsChange() const {
  std::lock_guard lock(m_mutex);
  return m_isChanged;
}

int CTaskProgress::StageValue2AbsoluteValue(int start, int end, int value) { return (end - start) * value / 100; }
