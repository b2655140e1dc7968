// Quitting while a task writes a disk image: "Yes" stops the task through
// the task module and waits for it, stops the NTFS write service, and only
// then quits - the image is whole at the moment the process would end.
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "Shared/AppConstants.h"
#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "Kit/Simulate.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Dialogs/DialogScenes.h"
#include "ViewController/EnsureClose/EnsureCloseViewController.h"
#include "ViewController/EnsureClose/QuitConfirmation.h"
#include "ViewController/Support/DialogTestSupport.h"
#include "support/TempDir.h"

namespace {

namespace Simulate = vc::kit::Simulate;

// What happened, in order, across the task's thread and the main thread.
struct Events {
  // Guards the list, which the task's thread and the main thread both append to.
  std::mutex m;
  std::vector<std::string> list;
  void add(const std::string& e) {
    std::lock_guard lock(m);
    list.push_back(e);
  }
  // Hands back a copy taken under the lock, so a test can compare it or look at its last entry
  // while the other thread goes on adding.
  std::vector<std::string> all() {
    std::lock_guard lock(m);
    return list;
  }
};

// The image a scripted task writes: a header block (magic, records
// committed, clean flag) and 4 KiB records, each carrying its number, a
// pattern and a checksum. A record is written in two halves with a pause between,
// so a process ended at a random moment leaves a half-written record and a
// header that is not marked clean.
constexpr size_t kBlock = 4096;
constexpr char kMagic[8] = "VCIMAGE";

// Written as raw bytes at offset 0. It fills only the start of the first 4096-byte block, and
// record 0 begins at byte 4096.
struct Header {
  char magic[8];
  uint64_t committed;
  uint32_t clean;
};

uint32_t checksum(const unsigned char* data, size_t size) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// Bytes 0 to 7 hold the number, 8 to 4091 the pattern, the last four the checksum. The content
// depends on n alone, so the checker can rebuild any record: byte 8 of record 2 is (2 * 31 + 8) &
// 0xFF = 70.
std::vector<unsigned char> record(uint64_t n) {
  std::vector<unsigned char> block(kBlock);
  std::memcpy(block.data(), &n, sizeof n);
  for (size_t i = 8; i < kBlock - 4; ++i) block[i] = static_cast<unsigned char>((n * 31 + i) & 0xFF);
  const uint32_t crc = checksum(block.data(), kBlock - 4);
  std::memcpy(block.data() + kBlock - 4, &crc, 4);
  return block;
}

// Whether the image is whole: marked clean, every committed record intact,
// nothing written past them.
bool imageIsWhole(const std::string& path, uint64_t* committed = nullptr) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const auto size = static_cast<uint64_t>(in.tellg());
  in.seekg(0);
  // Zeroed first, so a file too short to fill the header fails the test on the magic or the clean
  // flag.
  Header h{};
  in.read(reinterpret_cast<char*>(&h), sizeof h);
  // The size must match exactly. Three committed records need 4 * 4096 = 16384 bytes; with half of
  // a fourth the file has 18432 and is refused, even if the header looks right.
  if (std::memcmp(h.magic, kMagic, 8) != 0 || h.clean != 1 || size != kBlock * (1 + h.committed)) return false;
  for (uint64_t n = 0; n < h.committed; ++n) {
    std::vector<unsigned char> block(kBlock);
    in.seekg(std::streamoff(kBlock * (1 + n)));
    in.read(reinterpret_cast<char*>(block.data()), kBlock);
    if (block != record(n)) return false;
  }
  if (committed) *committed = h.committed;
  return true;
}

class ImageWritingClone : public ParameterTask {
 public:
  ImageWritingClone(std::string path, Events& events, std::chrono::milliseconds stopDelay)
      : path_(std::move(path)), events_(events), stopDelay_(stopDelay) {}
  bool AddParameters(int32_t, const TaskParam&, int64_t*) override { return true; }
  // Only raises a flag. The loop looks at it between records, so a record that was begun is always
  // written to its end.
  void Stop() override { stop_ = true; }
  std::atomic<uint64_t> committed{0};

  bool TaskFunc() override {
    std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    writeHeader(out, 0, 0);
    uint64_t n = 0;
    while (!stop_) {
      const auto block = record(n);
      // Needed on each round because writeHeader leaves the write position just behind the header.
      out.seekp(std::streamoff(kBlock * (1 + n)));
      out.write(reinterpret_cast<const char*>(block.data()), kBlock / 2);
      // Pushes the first half out of the stream's buffer, so that during the pause the file really
      // holds half a record.
      out.flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      out.write(reinterpret_cast<const char*>(block.data()) + kBlock / 2, kBlock / 2);
      // The count goes up only after the second half was written, so the header never claims a
      // record that is still incomplete.
      writeHeader(out, ++n, 0);
      committed = n;
      m_progress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, int(std::min<uint64_t>(n, 99)), 0);
    }
    // Stopping takes a while of its own (flushing, tidying up).
    std::this_thread::sleep_for(stopDelay_);
    // The clean flag is set only here, after the stop delay. A quit that did not wait for the task
    // would find the flag still 0 and the image not whole.
    writeHeader(out, n, 1);
    // Closed before the event is added, so "task ended" in the list means that the file is
    // finished.
    out.close();
    events_.add("task ended");
    m_progress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, -1, 0);
    return false;
  }

 private:
  static void writeHeader(std::fstream& out, uint64_t committed, uint32_t clean) {
    Header h{};
    std::memcpy(h.magic, kMagic, 8);
    h.committed = committed;
    h.clean = clean;
    out.seekp(0);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.flush();
  }

  std::string path_;
  Events& events_;
  std::chrono::milliseconds stopDelay_;
  std::atomic<bool> stop_{false};
};

class Clones : public CloneTaskFactory {
 public:
  Clones(std::string path, Events& events, std::chrono::milliseconds stopDelay)
      : path_(std::move(path)), events_(events), stopDelay_(stopDelay) {}
  std::shared_ptr<ParameterTask> makeSystemClone() override { return makeDiskClone(); }
  std::shared_ptr<ParameterTask> makeDiskClone() override {
    // Keeps a second owner of the task, through which a test reads its progress and the fixture
    // can stop it.
    return last = std::make_shared<ImageWritingClone>(path_, events_, stopDelay_);
  }
  std::shared_ptr<ImageWritingClone> last;

 private:
  std::string path_;
  Events& events_;
  std::chrono::milliseconds stopDelay_;
};

class RecordingNfsService : public TwkNfsService {
 public:
  RecordingNfsService(Events& events, int32_t answer) : events_(events), answer_(answer) {}
  std::optional<TwkNfsVolumeInfo> getNtfsVolumeInfo(const std::string&) override { return std::nullopt; }
  int32_t getNfsVolumeStatus(const std::string&) override { return -1; }
  int64_t unmountNfsVolume(const std::string&) override { return kUnmountNoServer; }
  // The call is recorded whatever the answer, so a refused stop shows up in the events too.
  int32_t stop_nfs_service() override {
    events_.add("ntfs service stopped");
    return answer_;
  }

 private:
  Events& events_;
  int32_t answer_;
};

class ConfirmExitTest : public ::testing::Test {
 protected:
  // Starts the task and opens the dialog over it. The stop delay sets how long the task needs
  // after Stop(), and ntfsAnswer is what the service's stop returns.
  void start(std::chrono::milliseconds stopDelay = std::chrono::milliseconds(300), int32_t ntfsAnswer = 0) {
    clones = std::make_shared<Clones>(image, events, stopDelay);
    TaskModule::Environment env;
    env.engines.clone = clones;
    module = std::make_unique<TaskModule>(env);
    TwkNfsService::Install(std::make_shared<RecordingNfsService>(events, ntfsAnswer));
    ASSERT_TRUE(module->StartTask(module->CreateTask(1)));
    // Waits for three records, so the dialog opens over an image that is really being written.
    ASSERT_TRUE(dialogtest::waitFor([&] { return clones->last->committed >= 3; }));

    window.reset(static_cast<EnsureCloseWindowController*>(DialogScenes::instantiate(DialogScenes::kEnsureClose)));
    // The application's own exit steps are kept and only the final quit is replaced, so the order
    // under test is the real one.
    ExitSequence::Environment exit = ExitSequence::forApplication(*module);
    exit.quit = [this] {
      // The process would end here: look at the disk as it is now.
      events.add("quit");
      // Both values are taken inside the quit call. Looking later could miss a task that finished
      // just after the quit.
      taskRunningAtQuit = module->HasRunningWork();
      wholeAtQuit = imageIsWhole(image);
    };
    // Read once here, so a test that wants another limit must set stopLimit before start().
    exit.stopLimit = stopLimit;
    confirmation = std::make_unique<QuitConfirmation>(window.get(), exit);
    confirmation->open();
  }
  EnsureCloseViewController& dialog() { return *window->contentAs<EnsureCloseViewController>(); }
  bool quit() { return !events.all().empty() && events.all().back() == "quit"; }

  // The order matters: the exit sequence uses the module, so it goes first. Stop() is for tests
  // that leave the task running, and the service is uninstalled while the events it refers to
  // still exist.
  ~ConfirmExitTest() override {
    confirmation.reset();  // waits for a sequence still stopping
    if (clones && clones->last) clones->last->Stop();
    if (module) module->WaitForTasksToEnd(std::chrono::seconds(30));
    TwkNfsService::Install(nullptr);
  }

  vctest::TempDir dir;
  std::string image = dir / "target.img";
  Events events;
  std::chrono::milliseconds stopLimit{30000};
  std::shared_ptr<Clones> clones;
  std::unique_ptr<TaskModule> module;
  std::unique_ptr<EnsureCloseWindowController> window;
  std::unique_ptr<QuitConfirmation> confirmation;
  // Both flags start with the value that fails the test, so a quit that never ran cannot pass for
  // a good one.
  bool taskRunningAtQuit = true;
  bool wholeAtQuit = false;
};

}  // namespace

TEST_F(ConfirmExitTest, YesStopsTheTaskAndTheServiceBeforeQuittingAndTheImageIsWhole) {
  start();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(dialog().contentTextView()->string(), AppConstants::quitAppTips());
  EXPECT_FALSE(imageIsWhole(image));  // mid-write: ending the process now would leave it half-written

  // The task needs 300 ms to stop, so the checks right after the click see the dialog in its
  // stopping state.
  Simulate::click(dialog().yesButton());
  // The stop's own progress shows while the task winds down.
  EXPECT_TRUE(dialog().isStopping());
  EXPECT_EQ(dialog().stopOverlay()->customTitle(), QString::fromUtf8(QuitConfirmation::kStoppingTask));
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(quit());

  ASSERT_TRUE(dialogtest::waitFor([&] { return quit(); }));
  EXPECT_EQ(events.all(), (std::vector<std::string>{"task ended", "ntfs service stopped", "quit"}));
  EXPECT_FALSE(taskRunningAtQuit);
  EXPECT_TRUE(wholeAtQuit);
  uint64_t committed = 0;
  EXPECT_TRUE(imageIsWhole(image, &committed));
  EXPECT_GE(committed, 3u);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(ConfirmExitTest, StayClosesTheDialogAndTheTaskGoesOn) {
  start();
  Simulate::click(dialog().stayButton());
  EXPECT_FALSE(window->isVisible());
  const uint64_t before = clones->last->committed;
  // Three more records after the dialog closed show that staying did not stop the task.
  EXPECT_TRUE(dialogtest::waitFor([&] { return clones->last->committed > before + 2; }));
  EXPECT_TRUE(events.all().empty());
}

TEST_F(ConfirmExitTest, ATaskThatDoesNotStopInTimeKeepsTheApplicationRunning) {
  // The limit of 200 ms runs out long before the task's 1500 ms stop delay, so the sequence fails
  // while the task is still ending.
  stopLimit = std::chrono::milliseconds(200);
  start(std::chrono::milliseconds(1500));
  Simulate::click(dialog().yesButton());
  ASSERT_TRUE(dialogtest::waitFor([&] { return confirmation->sequence().stage() == ExitSequence::Stage::failed; }));
  EXPECT_FALSE(dialog().isStopping());
  EXPECT_EQ(dialog().contentTextView()->string(), QString::fromUtf8(QuitConfirmation::kTaskDidNotStop));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(dialog().yesButton()->isVisible());
  EXPECT_FALSE(quit());
  // Once the task has ended, "Yes" again quits.
  ASSERT_TRUE(module->WaitForTasksToEnd(std::chrono::seconds(30)));
  Simulate::click(dialog().yesButton());
  ASSERT_TRUE(dialogtest::waitFor([&] { return quit(); }));
  EXPECT_TRUE(wholeAtQuit);
  // The service appears once only: the first attempt gave up at the task and never got as far as
  // the service.
  EXPECT_EQ(events.all(), (std::vector<std::string>{"task ended", "ntfs service stopped", "quit"}));
}

TEST_F(ConfirmExitTest, ABusyServedPartitionIsReportedInsteadOfQuitting) {
  // The task ends after 50 ms, well inside the 30 second limit, so the failure can only come from
  // the service's answer of 1.
  start(std::chrono::milliseconds(50), 1);
  Simulate::click(dialog().yesButton());
  ASSERT_TRUE(dialogtest::waitFor([&] { return confirmation->sequence().stage() == ExitSequence::Stage::failed; }));
  EXPECT_EQ(dialog().contentTextView()->string(), QString::fromUtf8(QuitConfirmation::kDiskInUse));
  EXPECT_EQ(events.all(), (std::vector<std::string>{"task ended", "ntfs service stopped"}));
  // The task had already ended when the service refused, so the image is complete although the
  // application stays open.
  EXPECT_TRUE(imageIsWhole(image));
}
