/*
 * Drives a CTaskProgress with a fake clock and checks which values, types and codes reach its
 * callback. An Engine ties the clock, a Recorder and the progress object together; a test sets the
 * fake time, makes calls and compares the recorded reports with a fixed list. Tables cover the
 * throttle, the mapping of stage values and the gaps of the timer, and single tests cover stage
 * starts, stopping the timer and reports with text. Timer steps arrive on a second thread, so
 * those tests wait in real time, mostly with a deadline, before they stop the timer and compare.
 */
#include "FuncLayer/Task/CTaskProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/FakeProgressClock.h"

namespace {

using vctest::FakeProgressClock;

struct Report {
  uint32_t type;
  int32_t value;
  uint32_t code;
};

// Collects what the engine hands its progress callback.
class Recorder {
 public:
  // Passes this as the callback's context, so the Recorder must stay at its address for as long as
  // the engine can report. The lambda captures nothing and gets the object back from self.
  void Attach(CTaskProgress& engine) {
    engine.SetCallback(this, [](void* self, TASK_PROGRESSTYPE type, int32_t value, uint32_t code) {
      auto* me = static_cast<Recorder*>(self);
      // The timer's thread reports through this callback too, while the test may be reading.
      std::lock_guard lock(me->m_);
      me->reports_.push_back({type, value, code});
    });
  }
  // Returns a copy made under the lock, so a test can poll it while a timer is still adding
  // reports.
  std::vector<int32_t> Values() const {
    std::lock_guard lock(m_);
    std::vector<int32_t> out;
    for (const Report& r : reports_) out.push_back(r.value);
    return out;
  }
  std::vector<Report> Reports() const {
    std::lock_guard lock(m_);
    return reports_;
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex m_;
  std::vector<Report> reports_;
};

// The order of the members matters: the clock is built before the progress object that takes it,
// and the progress object is destroyed first, while the recorder its callback writes to still
// exists.
struct Engine {
  explicit Engine(FakeProgressClock::Mode mode = FakeProgressClock::Mode::Auto, CTaskProgress::Timing timing = {})
      : clock(std::make_shared<FakeProgressClock>(mode)), progress(100, clock, timing) {
    recorder.Attach(progress);
  }
  std::shared_ptr<FakeProgressClock> clock;
  Recorder recorder;  // outlives the engine and its timer
  CTaskProgress progress;
};

// ---- throttle and comparison of absolute values ----

struct Call {
  // Counted from the fake clock's zero, not from the call before.
  uint64_t atMs;  // fake time of the call
  int value;
};

// The calls are made in order; reported is the complete list of values expected at the callback,
// so a surplus report fails the case as a missing one does.
struct ThrottleCase {
  const char* name;
  std::vector<Call> calls;
  std::vector<int32_t> reported;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const ThrottleCase& c, std::ostream* os) { *os << c.name; }

class ThrottleTable : public ::testing::TestWithParam<ThrottleCase> {};

TEST_P(ThrottleTable, ReportsWhatPasses) {
  // The manual clock moves only when told to, so the gap between two calls is exactly the
  // difference of their times.
  Engine e(FakeProgressClock::Mode::Manual);
  for (const Call& c : GetParam().calls) {
    e.clock->Set(c.atMs);
    e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, c.value, 0);
  }
  EXPECT_EQ(e.recorder.Values(), GetParam().reported);
}

// A value passes if it is above the last one and more than 100 ms have gone by since the last
// report; 100 skips the wait, and negative values skip both checks. In the held-back case 41 comes
// 50 ms after 40 and is dropped but remembered, so 41 at 1250 counts as equal. In the burst, 5 at
// 1120 is 120 ms after 1, while 8 at 1210 is only 90 ms after 5.
INSTANTIATE_TEST_SUITE_P(
    CTaskProgress, ThrottleTable,
    ::testing::Values(
        ThrottleCase{"FirstValueAlwaysPasses", {{1000, 0}}, {0}},
        ThrottleCase{"EqualAndLowerDropped", {{1000, 30}, {1200, 30}, {1400, 20}}, {30}},
        ThrottleCase{"HeldBackValueStillCountsAsLast", {{1000, 40}, {1050, 41}, {1250, 41}}, {40}},
        ThrottleCase{"ExactlyHundredMsIsTooSoon", {{1000, 40}, {1100, 45}, {1101, 46}}, {40, 46}},
        ThrottleCase{"HundredPassesAtOnceButOnlyOnce", {{1000, 40}, {1010, 100}, {1500, 100}}, {40, 100}},
        ThrottleCase{"FailuresAlwaysPass", {{1000, 100}, {1001, -5}, {1002, -5}}, {100, -5, -5}},
        ThrottleCase{"ClockSetBackLetsNextThrough", {{5000, 40}, {4000, 45}}, {40, 45}},
        ThrottleCase{"BurstThinnedToOnePer100ms",
                     {{1000, 1}, {1030, 2}, {1060, 3}, {1090, 4}, {1120, 5}, {1150, 6}, {1180, 7}, {1210, 8}},
                     {1, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

// The failure must arrive with its own type and code, and the next higher value must still be
// reported. The 500 ms steps keep the throttle out of the result.
TEST(CTaskProgress, FailureIsNotRecordedAsLastValue) {
  Engine e(FakeProgressClock::Mode::Manual);
  e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 30, 0);
  e.clock->Advance(500);
  e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_TIMED, -7, 3);
  e.clock->Advance(500);
  e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 31, 0);
  std::vector<Report> r = e.recorder.Reports();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].value, -7);
  EXPECT_EQ(r[1].type, TASK_PROGRESSTYPE_TIMED);
  EXPECT_EQ(r[1].code, 3u);
  EXPECT_EQ(r[2].value, 31);
}

// ---- stage mapping ----

struct StageCase {
  // The expected values fit start - 1 plus the stage's share, rounded down. The span is end -
  // start, or one more when end is 100, so that the last stage can reach 100. For 6..100 at 50 the
  // share is 95 * 50 / 100 = 47, giving 52; for 11..21 at 100 it is 10, giving 20.
  unsigned start, end;
  int stageValue;
  int32_t absolute;
};

void PrintTo(const StageCase& c, std::ostream* os) {
  *os << c.start << ".." << c.end << " at " << c.stageValue;
}

class StageMapping : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageMapping, MapsStageValueOntoItsSlice) {
  const StageCase& c = GetParam();
  Engine e(FakeProgressClock::Mode::Manual);
  e.progress.SetStage(TASK_PROGRESSTYPE_ABSOLUTE, c.start, c.end, 9, 0);
  // Puts the mapped value well beyond the 100 ms throttle.
  e.clock->Advance(1000);
  e.progress.SetStageValue(c.stageValue, 9);
  std::vector<Report> r = e.recorder.Reports();
  ASSERT_EQ(r.size(), 2u);  // the stage start, then the mapped value
  EXPECT_EQ(r[1].value, c.absolute);
  EXPECT_EQ(r[1].code, 9u);
}

// In the row 0..50 at 0 the stage start has already reported 0, and the mapped 0 is still expected
// as a second report: a stage start does not count as the last value.
INSTANTIATE_TEST_SUITE_P(CTaskProgress, StageMapping,
                         ::testing::Values(StageCase{6, 100, 50, 52}, StageCase{6, 100, 100, 100},
                                           StageCase{6, 100, 1, 5}, StageCase{11, 21, 0, 10},
                                           StageCase{11, 21, 50, 15}, StageCase{11, 21, 100, 20},
                                           StageCase{91, 100, 10, 91}, StageCase{91, 100, 99, 99},
                                           StageCase{91, 100, 100, 100},
                                           // A stage from 0 never maps to -1, which reads as a failure.
                                           StageCase{0, 50, 0, 0}, StageCase{0, 50, 1, 0}));

// The last value is still -1 at this point, and a negative report would read as a failure, so the
// stage start has to show 0.
TEST(CTaskProgress, StageStartBeforeAnyValueReportsZeroNotFailure) {
  Engine e(FakeProgressClock::Mode::Manual);
  e.progress.SetStage(TASK_PROGRESSTYPE_ABSOLUTE, 6, 100, 2, 0);
  std::vector<Report> r = e.recorder.Reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].value, 0);
  EXPECT_EQ(r[0].code, 2u);
}

// The start repeats 5 under the new code in the same millisecond, so neither the throttle nor the
// comparison with the last value applies to it. The 52 that stage value 50 maps to is then held
// back.
TEST(CTaskProgress, StageStartReportsLastValueWithNewCodeUnthrottled) {
  Engine e(FakeProgressClock::Mode::Manual);
  e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 5, 0);
  e.progress.SetStage(TASK_PROGRESSTYPE_ABSOLUTE, 6, 100, 2, 0);
  e.progress.SetStageValue(50, 2);  // same millisecond: the stage start did not reset the throttle
  std::vector<Report> r = e.recorder.Reports();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].value, 5);
  EXPECT_EQ(r[1].code, 2u);
}

TEST(CTaskProgress, StageValuesDropUnchangedAndKeepThrottledOnesUnrecorded) {
  Engine e(FakeProgressClock::Mode::Manual);
  e.progress.SetStage(TASK_PROGRESSTYPE_ABSOLUTE, 11, 21, 0, 0);
  // On 11..21 these map to 15, 15, 16, 16 and 20; the leading 0 in the expected list is the stage
  // start.
  const std::vector<Call> calls = {{1000, 50}, {1200, 50}, {1210, 60}, {1400, 60}, {1401, 100}};
  for (const Call& c : calls) {
    e.clock->Set(c.atMs);
    e.progress.SetStageValue(c.value, 0);
  }
  // 50 -> 15; 50 again unchanged; 60 -> 16 held back and not recorded, so the
  // next 60 is reported; 100 passes the throttle.
  EXPECT_EQ(e.recorder.Values(), (std::vector<int32_t>{0, 15, 16, 20}));
}

// With no stage set, 30 is reported unmapped, 20 is dropped as lower and -4 passes as a failure.
TEST(CTaskProgress, StageValueWithoutStageActsAsAbsoluteValue) {
  Engine e(FakeProgressClock::Mode::Manual);
  e.progress.SetStageValue(30, 1);
  e.clock->Advance(500);
  e.progress.SetStageValue(20, 1);
  e.clock->Advance(500);
  e.progress.SetStageValue(-4, 1);
  EXPECT_EQ(e.recorder.Values(), (std::vector<int32_t>{30, -4}));
}

// ---- the timer ----

// Runs a timed stage on the auto clock until the timer has made `waits` waits
// (its 99 steps), then stops it; returns the waits the timer made.
std::vector<uint64_t> RunTimedStage(Engine& e, TASK_PROGRESSTYPE type, unsigned start, unsigned seconds,
                                    size_t waits) {
  e.progress.SetStage(type, start, 100, 7, seconds);
  // Waits made on the test's own thread are left out, so that only the timer's are counted.
  const std::thread::id self = std::this_thread::get_id();
  // A real-time limit: a timer that stalls gives a list that is too short and a failed comparison,
  // not a hung test. The callers pass the timer's full number of waits; with a smaller number the
  // timer could run on before the stop and make the list longer than expected.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (e.clock->WaitsNotOn(self).size() < waits && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Stopped before the list is read, so no wait can be added to it afterwards.
  e.progress.StopTimer();
  return e.clock->WaitsNotOn(self);
}

TEST(CTaskProgress, TimedStageCreepsEvery300msAndStopsAt99) {
  Engine e;
  e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 90, 0);
  std::vector<uint64_t> waits = RunTimedStage(e, TASK_PROGRESSTYPE_TIMED_STEPPED, 91, 30, 99);
  // The estimate of 30 s divided by 100 gives the 300 ms gap.
  EXPECT_EQ(waits, std::vector<uint64_t>(99, 300));
  std::vector<Report> r = e.recorder.Reports();
  std::vector<int32_t> values;
  for (size_t i = 0; i < r.size(); ++i) {
    values.push_back(r[i].value);
    // Only the value set before the stage carries code 0; the stage start and the timer's steps
    // carry the stage's 7.
    EXPECT_EQ(r[i].code, i == 0 ? 0u : 7u);
  }
  // 90, the stage start (90 again), then every tenth step raises the value by one.
  EXPECT_EQ(values, (std::vector<int32_t>{90, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99}));
}

// waits counts single waits on the clock, which outnumber the steps when a long gap is cut into
// slices.
struct GapCase {
  TASK_PROGRESSTYPE type;
  unsigned seconds;
  uint64_t waitMs;
  size_t waits;
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << "type " << c.type << ", " << c.seconds << " s"; }

class TimerGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(TimerGap, StepsAtTheGapOfItsTypeAndEstimate) {
  const GapCase& c = GetParam();
  Engine e;
  std::vector<uint64_t> waits = RunTimedStage(e, c.type, 91, c.seconds, c.waits);
  EXPECT_EQ(waits, std::vector<uint64_t>(c.waits, c.waitMs));
}

// The gap is a hundredth of the estimate, as with 20 s and 200 ms. For 5 s that would be 50 ms:
// the stepped type is expected to wait 100 ms instead, the other type 0. For 150 s, 99 steps of
// three slices make 297 waits.
INSTANTIATE_TEST_SUITE_P(CTaskProgress, TimerGap,
                         ::testing::Values(GapCase{TASK_PROGRESSTYPE_TIMED_STEPPED, 5, 100, 99},
                                           GapCase{TASK_PROGRESSTYPE_TIMED, 5, 0, 99},
                                           GapCase{TASK_PROGRESSTYPE_TIMED, 20, 200, 99},
                                           // 1500 ms gaps are waited as three 500 ms slices.
                                           GapCase{TASK_PROGRESSTYPE_TIMED_STEPPED, 150, 500, 297}));

TEST(CTaskProgress, UntimedStageTypesStartNoTimer) {
  for (TASK_PROGRESSTYPE type : {TASK_PROGRESSTYPE_ABSOLUTE, TASK_PROGRESSTYPE_STEPPED}) {
    Engine e;
    e.progress.SetStage(type, 10, 20, 0, 60);
    // No wait on either thread, although an estimate of 60 s was given; the single report is the
    // stage start.
    EXPECT_EQ(e.clock->WaitCount(), 0u);
    EXPECT_EQ(e.recorder.Values().size(), 1u);
  }
}

// For tests that start a timed stage on a manual clock, where time stands still until the test
// advances it.
CTaskProgress::Timing NoSettle() {
  CTaskProgress::Timing t;
  t.stageSettleMs = 0;
  return t;
}

TEST(CTaskProgress, StopWakesAWaitingTimerAndJoinsIt) {
  Engine e(FakeProgressClock::Mode::Manual, NoSettle());
  e.progress.SetStage(TASK_PROGRESSTYPE_TIMED_STEPPED, 10, 100, 1, 3600);  // a step every 36 s
  while (e.clock->WaitsNotOn(std::this_thread::get_id()).empty()) std::this_thread::yield();
  e.progress.SetStageValue(-9, 1);  // stops (and joins) the timer before reporting
  // Covers the whole estimate of 3600 s, so a timer that was still alive would have steps due; the
  // short real sleep then gives it time to report them.
  e.clock->Advance(3'600'000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(e.recorder.Values(), (std::vector<int32_t>{0, -9}));
}

TEST(CTaskProgress, NewTimedStageReplacesRunningTimer) {
  Engine e(FakeProgressClock::Mode::Manual, NoSettle());
  e.progress.SetStage(TASK_PROGRESSTYPE_TIMED_STEPPED, 10, 50, 1, 3600);
  e.progress.SetStage(TASK_PROGRESSTYPE_TIMED_STEPPED, 50, 100, 2, 20);  // 200 ms gap
  // True once the second stage's timer is waiting. Advancing the clock before that could let its
  // wait begin after the advance, and no step would follow.
  auto waitOf200 = [&] {
    for (uint64_t ms : e.clock->WaitsNotOn(std::this_thread::get_id()))
      if (ms == 200) return true;
    return false;
  };
  while (!waitOf200()) std::this_thread::yield();
  e.clock->Advance(200);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Three reports are the two stage starts and one timer step.
  while (e.recorder.Values().size() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  e.progress.StopTimer();
  std::vector<Report> r = e.recorder.Reports();
  ASSERT_EQ(r.size(), 3u);
  // Only the second stage's timer stepped: code 2, first step of 50..100.
  EXPECT_EQ(r[2].code, 2u);
  // The share of step 1 is 51 * 1 / 100, rounded down to 0, which leaves start - 1.
  EXPECT_EQ(r[2].value, 49);
}

// Built without Engine so that the progress object can be destroyed in an inner scope while the
// clock and the recorder live on to be used and checked.
TEST(CTaskProgress, DestroyingTheEngineJoinsARunningTimer) {
  auto clock = std::make_shared<FakeProgressClock>(FakeProgressClock::Mode::Manual);
  Recorder recorder;
  {
    CTaskProgress progress(100, clock, NoSettle());
    recorder.Attach(progress);
    progress.SetStage(TASK_PROGRESSTYPE_TIMED_STEPPED, 0, 100, 0, 3600);
  }
  clock->Advance(10'000'000);  // a leftover timer would now step into freed memory
  EXPECT_EQ(recorder.Values(), (std::vector<int32_t>{0}));
}

// Stopping must be harmless when no stage was ever started, and must not wait on the clock.
TEST(CTaskProgress, StopTimerWithoutTimerReturnsAtOnce) {
  Engine e(FakeProgressClock::Mode::Manual);
  e.progress.StopTimer();
  EXPECT_EQ(e.clock->WaitCount(), 0u);
}

// ---- the text path ----

TEST(CTaskProgress, TextReportsAreThrottledButNeitherComparedNorRecorded) {
  Engine e(FakeProgressClock::Mode::Manual);
  std::vector<std::pair<int32_t, std::string>> texts;
  // The texts need no lock, because no timed stage is started and the reports come from the calls
  // below. The context pointer is ignored.
  e.progress.SetCallback2(&e.recorder, [&](void*, TASK_PROGRESSTYPE, int32_t value, uint32_t, const char* text) {
    texts.emplace_back(value, text);
  });
  e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 50, 0, "a");
  e.clock->Advance(10);
  e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 60, 0, "held back");
  // Passes in the same millisecond in which 60 was held back, as failures do without text.
  e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, -3, 0, "failure");
  e.clock->Advance(200);
  // Lower than 50 but reported, since values with text are not compared; it comes 210 ms after
  // "a", so the throttle lets it through.
  e.progress.SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, 10, 0, "lower");
  EXPECT_EQ(texts, (std::vector<std::pair<int32_t, std::string>>{{50, "a"}, {-3, "failure"}, {10, "lower"}}));
  double last = 0;
  std::string text;
  e.progress.GetAbsoluteValue(&last, text);
  EXPECT_DOUBLE_EQ(last, -0.01);  // nothing recorded: still the initial -1
}

// Returns only the share of the span, without the start: 95 * 50 / 100 is rounded down to 47, and
// 10 * 100 / 100 is 10.
TEST(CTaskProgress, StageValue2AbsoluteValueScalesTheSpan) {
  EXPECT_EQ(CTaskProgress::StageValue2AbsoluteValue(6, 100, 50), 47);
  EXPECT_EQ(CTaskProgress::StageValue2AbsoluteValue(11, 21, 100), 10);
}

}  // namespace
