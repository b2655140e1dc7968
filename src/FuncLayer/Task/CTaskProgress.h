// CTaskProgress: the progress engine of one task.
//
// Turns the raw progress calls of a task and of the engines it drives into a
// thinned-out stream of reports (progress type, value, code): values 0..100 are
// progress, 100 is success, a negative value is a failure code. Absolute values
// only pass when they rise; at most one report goes out per 100 ms, except 100
// and failures; a stage maps its own 0..100 onto a slice of the task; a timed
// stage (types 2 and 4) has a timer thread that creeps through it.
//
// Threads: every public operation may be called from any thread. The progress
// and text callbacks are always called with the engine's mutex held, so calls
// into one engine's callbacks never overlap and arrive in the order the engine
// decided them. A callback must not call back into its engine.
//
// The timer thread is always joined: by StopTimer, by the next timed stage and
// by the destructor. A stop wakes it at once (its pauses are condition waits).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "FuncLayer/Task/ProgressClock.h"

// The kind of a report; carried unchanged to the interface. Values the engine
// does not know behave like 1.
enum TASK_PROGRESSTYPE : uint32_t {
  TASK_PROGRESSTYPE_ABSOLUTE = 1,       // plain absolute progress
  TASK_PROGRESSTYPE_TIMED = 2,          // a stage crept by the timer
  TASK_PROGRESSTYPE_STEPPED = 3,        // default timer gap of 100 ms, no timer
  TASK_PROGRESSTYPE_TIMED_STEPPED = 4,  // a stage crept by the timer, default gap 100 ms
};

// Durations of the engine; tests shorten them or pair them with a fake clock.
struct CTaskProgressTiming {
  uint32_t throttleMs = 100;      // reports closer than this are held back
  uint32_t stageSettleMs = 500;   // SetStage of a timed stage holds its caller this long
  uint32_t longGapSliceMs = 500;  // a timer gap above 1000 ms is waited in slices of this
};

class CTaskProgress {
 public:
  using ProgressCallback =
      std::function<void(void* userData, TASK_PROGRESSTYPE type, int32_t value, uint32_t code)>;
  using TextCallback = std::function<void(void* userData, TASK_PROGRESSTYPE type, int32_t value,
                                          uint32_t code, const char* text)>;

  using Timing = CTaskProgressTiming;

  // `clock` null: the system clock.
  explicit CTaskProgress(unsigned int maxValue, std::shared_ptr<ProgressClock> clock = nullptr,
                         Timing timing = Timing());
  ~CTaskProgress();  // stops and joins the timer thread
  CTaskProgress(const CTaskProgress&) = delete;
  CTaskProgress& operator=(const CTaskProgress&) = delete;

  // Both store the same user data, handed back as the first callback argument.
  void SetCallback(void* userData, ProgressCallback callback);
  void SetCallback2(void* userData, TextCallback callback);

  void SetAbsoluteValue(TASK_PROGRESSTYPE type, int value, unsigned int code);
  void SetAbsoluteValue(TASK_PROGRESSTYPE type, int value, unsigned int code, const std::string& text);
  // Begins a stage covering start..end. Types 2 and 4 start the timer, which
  // steps every seconds x 10 ms (seconds > 10) or CalcGapValue() ms, and hold
  // the caller for the settle time.
  void SetStage(TASK_PROGRESSTYPE type, unsigned int start, unsigned int end, unsigned int code,
                unsigned int seconds);
  // Progress 0..100 within the current stage, or a failure (negative).
  void SetStageValue(int value, unsigned int code);

  void StartTimer();
  void StopTimer();
  unsigned int CalcGapValue() const;  // 100 for the current type 3 or 4, else 0
  uint64_t GetSystemTime() const;     // the clock's milliseconds since the Unix epoch

  void GetAbsoluteValue(double* out, std::string& text) const;
  bool IsChange() const;
  static int StageValue2AbsoluteValue(int start, int end, int value);

 private:
  void TimerFunc();
  void StopAndJoinTimer();
  bool ThrottlePassesLocked(uint64_t now, bool isHundred) const;
  void ReportLocked(TASK_PROGRESSTYPE type, int32_t value, uint32_t code);
  bool WaitLocked(std::unique_lock<std::mutex>& lock, uint32_t ms);
  static bool IsTimedType(TASK_PROGRESSTYPE type);
  static uint32_t DefaultGap(TASK_PROGRESSTYPE type);

  const unsigned int m_maxValue;
  const std::shared_ptr<ProgressClock> m_clock;
  const Timing m_timing;

  // Guarded by m_mutex: every field below down to m_gapTime.
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;  // wakes the timer and the settle wait on a stop
  bool m_isChanged = true;
  void* m_userData = nullptr;
  ProgressCallback m_callback;
  TextCallback m_callback2;
  uint64_t m_lastCallTime = 0;
  TASK_PROGRESSTYPE m_progressType = TASK_PROGRESSTYPE_ABSOLUTE;
  unsigned int m_stageStart = 0;
  unsigned int m_stageEnd = 0;
  unsigned int m_stageCode = 0;
  int32_t m_lastValue = -1;
  std::string m_text;
  bool m_timerRunning = false;
  uint32_t m_gapTime = 100;

  // Guarded by m_timerControlMutex, which StartTimer and StopTimer hold while
  // they start or join the thread; the timer thread never takes it.
  std::mutex m_timerControlMutex;
  std::thread m_timerThread;
};
