// The space-analysis window over real scans: a temporary folder tree on the
// real file system, and trees in memory whose scan a test holds mid-way to
// cancel it, close the window under it, or start a second scan of its disk.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <future>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "LogicalLayer/TaskModule/FakeDirectoryReader.h"
#include "LogicalLayer/TaskModule/SpaceAnalysis.h"
#include "LogicalLayer/TaskModule/SpaceAnalysisManager.h"
#include "LogicalLayer/TaskModule/TaskModule.h"
#include "Kit/AnimationView.h"
#include "View/CustomProgressView.h"
#include "View/HighLightButton.h"
#include "View/TaskStopAnimationView.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzePathControl.h"
#include "ViewController/SpaceAnalyze/Result/VC/SpaceAnalyzeWindowController.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzePanels.h"
#include "ViewController/SpaceAnalyze/Result/View/SpaceAnalyzeTableView.h"
#include "ViewController/SpaceAnalyze/Result/View/TreeMapView.h"
#include "support/TempDir.h"

using vctest::FakeEntry;
using vctest::folderStatus;
using vctest::regularFile;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(2);
  }
  return true;
}

int64_t scansInProgress() { return Defaults::standard().get(DefaultsKeys::spaceAnalyzingVCNum); }

UIVolumeEntry volume(const std::string& mountPoint, const std::string& id = "disk7s1") {
  UIVolumeEntry v;
  v.mountPoint = mountPoint;
  v.volumeName = "Data";
  v.parentName = "Test Disk";
  v.diskIdentifier = id;
  return v;
}

// An in-memory tree whose root listing waits until release().
struct HeldTree {
  vctest::FakeDirectoryReader reader;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::promise<void> reachedPromise;
  std::shared_future<void> reached = reachedPromise.get_future().share();
  std::atomic<bool> hold{true};
  std::once_flag once;
  std::unique_ptr<TaskModule> tasks;

  explicit HeldTree(bool hold_ = true) : hold(hold_) {
    reader.folders["/Volumes/Data"].entries = {{"a", EntryKind::kFolder, folderStatus()},
                                               {"f.bin", EntryKind::kOther, regularFile(8)}};
    reader.folders["/Volumes/Data/a"].entries = {{"x.bin", EntryKind::kOther, regularFile(20)}};
    reader.onOpen = [this](const std::string& path) {
      if (path != "/Volumes/Data" || !hold) return;
      std::call_once(once, [this] { reachedPromise.set_value(); });
      opened.wait();
    };
    TaskModule::Environment env;
    env.spaceAnalysis = std::make_shared<SpaceAnalysisManager>([this] {
      SpaceAnalysis::Environment e;
      e.reader = &reader;
      return std::make_shared<SpaceAnalysis>(e);
    });
    tasks = std::make_unique<TaskModule>(std::move(env));
  }
  ~HeldTree() { release(); }
  void release() {
    if (hold.exchange(false)) gate.set_value();
  }
  bool scanReachedRoot() { return reached.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
};

class SpaceAnalyzeWindow : public ::testing::Test {
 protected:
  void SetUp() override { Defaults::standard().set(DefaultsKeys::spaceAnalyzingVCNum, int64_t(0)); }

  // A window whose alert answers `abortAnswer`; the window deletes itself on close.
  QPointer<SpaceAnalyzeWindowController> open(TaskModule& tasks) {
    SpaceAnalyzeEnvironment env;
    env.tasks = &tasks;
    env.confirmAbort = [this](QWidget*, std::function<void(bool)> answer) {
      ++asked;
      answer(abortAnswer);
    };
    env.homeFolder = [] { return std::optional<std::string>("/nonexistent-home"); };
    auto* w = new SpaceAnalyzeWindowController(std::move(env));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
  }
  static SpaceAnalyzeViewController* vcOf(SpaceAnalyzeWindowController* w) { return w->contentViewController(); }

  bool abortAnswer = true;
  int asked = 0;
};

void writeFile(const std::string& path, size_t bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TEST_F(SpaceAnalyzeWindow, ScanOfATemporaryFolderShowsItThenNavigates) {
  vctest::TempDir dir;
  std::filesystem::create_directories(dir / "big/inner");
  writeFile(dir / "big/inner/a.bin", 400000);
  writeFile(dir / "big/b.bin", 100000);
  writeFile(dir / "small.txt", 20000);
  std::filesystem::create_directories(dir / "empty");
  TaskModule tasks;
  auto w = open(tasks);
  SpaceAnalyzeViewController* vc = vcOf(w);
  vc->setVolumeEntry(volume(dir.path()));
  EXPECT_EQ(scansInProgress(), 1);
  ASSERT_TRUE(waitFor([&] { return vc->uiItem().has_value(); }));
  EXPECT_TRUE(waitFor([] { return scansInProgress() == 0; }));
  EXPECT_FALSE(vc->isSpaceAnalyzing());
  EXPECT_FALSE(vc->spaceAnalyzeLoadingVC()->isVisible());
  EXPECT_TRUE(vc->pathControl()->isVisible());
  EXPECT_EQ(vc->pathControl()->url(), QString::fromStdString(dir.path()));

  // Largest first; the first row is selected and fills the header and the treemap.
  const FileInfoListModel* rows = vc->tableView()->listModel();
  ASSERT_EQ(rows->rowCount(), 3);
  EXPECT_EQ(rows->itemAt(0)->name, "big");
  EXPECT_EQ(rows->itemAt(1)->name, "small.txt");
  EXPECT_EQ(vc->tableView()->selectedRow(), 0);
  EXPECT_EQ(vc->folderNameLabel()->text(), "big");
  EXPECT_TRUE(vc->folderInfoLabel()->text().startsWith("2 items, "));
  ASSERT_EQ(vc->treeMapViews().size(), 2u);
  EXPECT_EQ(vc->treeMapViews()[0]->titleText(), "inner");

  // A click on the folder tile opens it 0.2 s later.
  QTest::mouseClick(vc->treeMapViews()[0], Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return vc->uiItem()->name == "inner"; }, 2000));
  EXPECT_EQ(vc->savedRequest().type, 1u);
  EXPECT_EQ(vc->pathControl()->pathItems().back().title, "inner");

  // Two levels up through the path bar, back at the root.
  const int items = int(vc->pathControl()->pathItems().size());
  vc->pathControlClicked(items - 3);
  EXPECT_EQ(vc->uiItem()->path, dir.path());
  EXPECT_EQ(vc->savedRequest().type, 2u);
  EXPECT_EQ(vc->savedRequest().pos, 2u);
  // The folder on show itself requests nothing.
  const auto saved = vc->savedRequest();
  vc->pathControlClicked(int(vc->pathControl()->pathItems().size()) - 1);
  EXPECT_EQ(vc->savedRequest().type, saved.type);

  // A double click on a folder row opens it; a file row's panel shows its details.
  QTest::mouseDClick(vc->tableView()->viewport(), Qt::LeftButton, {},
                     vc->tableView()->visualRect(rows->index(0, 0)).center());
  EXPECT_EQ(vc->uiItem()->name, "big");
  vc->tableView()->selectionModel()->select(rows->index(1, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_TRUE(vc->singleFileDetailInfoView()->isVisible());
  EXPECT_TRUE(vc->treeMapViews().empty());
  EXPECT_EQ(vc->lastSelectedIndex(), 1);

  // The language changes: the same folder and row again.
  vc->languageChanged();
  EXPECT_EQ(vc->uiItem()->name, "big");
  EXPECT_EQ(vc->tableView()->selectedRow(), 1);

  // Closing a finished window releases its tree and leaves the count alone.
  const uint64_t id = vc->taskId();
  w->close();
  EXPECT_TRUE(waitFor([&] { return w.isNull(); }));
  EXPECT_FALSE(tasks.GetDirInfoById(id, 0, 0, 0).has_value());
  EXPECT_EQ(scansInProgress(), 0);
}

// The scan progress screen while its scan is held: each report moves the
// bar, the percentage and the path together; a report without a path, and
// the report of 100, keep the last path. The animation runs only while the
// screen is up.
TEST_F(SpaceAnalyzeWindow, ProgressReportsMoveTheBarThePercentageAndThePath) {
  HeldTree tree;
  auto w = open(*tree.tasks);
  SpaceAnalyzeViewController* vc = vcOf(w);
  vc->setVolumeEntry(volume("/Volumes/Data"));
  ASSERT_TRUE(tree.scanReachedRoot());
  SpaceAnalyzeLoadingViewController* screen = vc->spaceAnalyzeLoadingVC();
  ASSERT_TRUE(screen && screen->isVisible());
  EXPECT_TRUE(screen->animationView()->isPlaying());
  EXPECT_EQ(screen->pathLabel()->text(), "/Volumes/Data");

  const QString deep = "/Volumes/Data/" + QString("very long folder name/").repeated(12) + "last.bin";
  struct Report {
    int64_t value;
    QString path;
    const char* percent;
    double bar;
    QString shownPath;
  };
  for (const Report& r : std::vector<Report>{{37, "/Volumes/Data/a", "37%", 0.37, "/Volumes/Data/a"},
                                             {38, "", "38%", 0.38, "/Volumes/Data/a"},
                                             {64, deep, "64%", 0.64, deep},
                                             {100, "/Volumes/Data/z", "100%", 1.0, deep}}) {
    SCOPED_TRACE(r.value);
    vc->scanProgressed(r.value, r.path);
    EXPECT_EQ(screen->precentLabel()->text(), r.percent);
    EXPECT_DOUBLE_EQ(screen->progressView()->progress(), r.bar);
    EXPECT_EQ(screen->path(), r.shownPath);
  }
  // A path too long for the line is cut at its end.
  EXPECT_TRUE(screen->pathLabel()->text().startsWith("/Volumes/Data/very long"));
  EXPECT_TRUE(screen->pathLabel()->text().endsWith(QChar(0x2026)));

  tree.release();
  ASSERT_TRUE(waitFor([&] { return vc->uiItem().has_value(); }));
  EXPECT_FALSE(screen->isVisible());
  EXPECT_FALSE(screen->animationView()->isPlaying());
  w->close();
  EXPECT_TRUE(waitFor([&] { return w.isNull(); }));
}

TEST_F(SpaceAnalyzeWindow, CancelAsksThenStopsTheScanWithTaskInterrupt) {
  HeldTree tree;
  auto w = open(*tree.tasks);
  SpaceAnalyzeViewController* vc = vcOf(w);
  vc->setVolumeEntry(volume("/Volumes/Data"));
  ASSERT_TRUE(tree.scanReachedRoot());

  abortAnswer = false;  // No: the scan goes on
  QTest::mouseClick(vc->spaceAnalyzeLoadingVC()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(vc->taskStopAnimationView()->isVisible());
  EXPECT_TRUE(vc->isSpaceAnalyzing());

  abortAnswer = true;
  QTest::mouseClick(vc->spaceAnalyzeLoadingVC()->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(vc->taskStopAnimationView()->isVisible());
  EXPECT_EQ(vc->taskStopAnimationView()->parentWidget(), vc->spaceAnalyzeLoadingVC()->cancelButton());
  tree.release();
  ASSERT_TRUE(waitFor([&] { return vc->spaceAnalyzeErrorVC() && vc->spaceAnalyzeErrorVC()->isVisible(); }));
  EXPECT_EQ(vc->errorCode(), -0x1080001);
  EXPECT_EQ(vc->spaceAnalyzeErrorVC()->messageLabel()->text(), "Task interrupt");
  EXPECT_EQ(vc->spaceAnalyzeErrorVC()->iconName(), "icon_Internal_failed");
  EXPECT_FALSE(vc->taskStopAnimationView()->isVisible());
  EXPECT_FALSE(vc->spaceAnalyzeLoadingVC()->isVisible());
  EXPECT_FALSE(vc->pathControl()->isVisible());
  EXPECT_EQ(scansInProgress(), 0);

  // Close on the error screen ends the window and its task.
  QTest::mouseClick(vc->spaceAnalyzeErrorVC()->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(waitFor([&] { return w.isNull(); }));
}

TEST_F(SpaceAnalyzeWindow, ClosingMidScanStopsItAndTheLastReportLowersTheCount) {
  HeldTree tree;
  auto w = open(*tree.tasks);
  vcOf(w)->setVolumeEntry(volume("/Volumes/Data"));
  ASSERT_TRUE(tree.scanReachedRoot());

  abortAnswer = false;
  w->close();  // the window manager's close asks like the close button
  QApplication::processEvents();
  EXPECT_EQ(asked, 1);
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->isVisible());

  abortAnswer = true;
  w->close();
  EXPECT_TRUE(waitFor([&] { return w.isNull(); }));  // gone at once, the scan still held
  EXPECT_EQ(scansInProgress(), 1);
  tree.release();
  EXPECT_TRUE(waitFor([] { return scansInProgress() == 0; }));
}

TEST_F(SpaceAnalyzeWindow, ASecondVolumeOfTheScannedDiskIsRefusedWithTaskClash) {
  HeldTree tree;
  auto first = open(*tree.tasks);
  vcOf(first)->setVolumeEntry(volume("/Volumes/Data", "disk7s1"));
  auto second = open(*tree.tasks);
  SpaceAnalyzeViewController* vc = vcOf(second);
  UIVolumeEntry other = volume("/Volumes/Data", "disk7s2");
  other.isExternal = true;
  vc->setVolumeEntry(other);
  ASSERT_TRUE(vc->spaceAnalyzeErrorVC());
  EXPECT_TRUE(vc->spaceAnalyzeErrorVC()->isVisible());
  EXPECT_EQ(vc->spaceAnalyzeErrorVC()->messageLabel()->text(), "Task clash");
  EXPECT_EQ(vc->spaceAnalyzeErrorVC()->iconName(), "icon_external_failed");
  EXPECT_FALSE(vc->isSpaceAnalyzing());
  EXPECT_EQ(scansInProgress(), 1);

  tree.release();
  EXPECT_TRUE(waitFor([&] { return vcOf(first)->uiItem().has_value(); }));
  EXPECT_TRUE(waitFor([] { return scansInProgress() == 0; }));
  second->close();
  first->close();
  EXPECT_TRUE(waitFor([&] { return first.isNull() && second.isNull(); }));
}

TEST_F(SpaceAnalyzeWindow, AnEmptyRootShowsNoFilesAndAVolumeWithoutMountPointNothing) {
  HeldTree tree(false);
  tree.reader.folders["/Volumes/Data"].entries.clear();
  auto w = open(*tree.tasks);
  SpaceAnalyzeViewController* vc = vcOf(w);
  UIVolumeEntry unmounted = volume("");
  vc->setVolumeEntry(unmounted);
  vc->setVolumeEntry(std::nullopt);
  EXPECT_EQ(vc->taskId(), 0u);
  EXPECT_EQ(vc->spaceAnalyzeLoadingVC(), nullptr);
  EXPECT_EQ(scansInProgress(), 0);

  vc->setVolumeEntry(volume("/Volumes/Data"));
  ASSERT_TRUE(waitFor([&] { return vc->uiItem().has_value(); }));
  EXPECT_TRUE(vc->wholeEmptyInfoView()->isVisible());
  EXPECT_EQ(vc->wholeEmptyInfoView()->titleLabel()->text(), "No files");
  EXPECT_EQ(vc->tableView()->listModel()->rowCount(), 0);
  EXPECT_FALSE(vc->folderNameLabel()->isVisible());
  EXPECT_FALSE(vc->spaceAnalyzeLoadingVC()->isVisible());
  w->close();
  EXPECT_TRUE(waitFor([&] { return w.isNull(); }));
}

// A folder listing more entries than the scan keeps shows the footer.
TEST_F(SpaceAnalyzeWindow, AFolderWithUnlistedEntriesShowsTheFooter) {
  HeldTree tree(false);
  tree.reader.folders["/Volumes/Data"].entries.clear();
  tree.reader.folders["/Volumes/Data"].generatedFiles = 73;
  tree.reader.folders["/Volumes/Data"].generatedBlocks = 2;
  auto w = open(*tree.tasks);
  SpaceAnalyzeViewController* vc = vcOf(w);
  vc->setVolumeEntry(volume("/Volumes/Data"));
  ASSERT_TRUE(waitFor([&] { return vc->uiItem().has_value(); }));
  EXPECT_EQ(vc->tableView()->listModel()->rowCount(), 50);
  EXPECT_TRUE(vc->remainingFileInfoView()->isVisible());
  EXPECT_EQ(vc->remainingFileInfoView()->titleLabel()->toolTip(), "Other 23 items, 23.55 KB");
  w->close();
  EXPECT_TRUE(waitFor([&] { return w.isNull(); }));
}

// A volume of the simulated Mac is named by the Mac's own path on the scan
// screen and in the path bar, never by the machine folder's place on the
// host; the host path is still what the scan reads.
TEST_F(SpaceAnalyzeWindow, TheMachinesVolumesShowTheMacsPaths) {
  vctest::TempDir dir;
  const std::string machine = dir / "machine";
  std::filesystem::create_directories(machine + "/Volumes/WINDATA/Photos");
  writeFile(machine + "/Volumes/WINDATA/Photos/a.jpg", 50000);
  writeFile(machine + "/Volumes/WINDATA/notes.txt", 100);
  const char* was = std::getenv("MACSIM_ROOT");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  ::setenv("MACSIM_ROOT", machine.c_str(), 1);
  TaskModule tasks;
  auto w = open(tasks);
  SpaceAnalyzeViewController* vc = vcOf(w);
  vc->setVolumeEntry(volume(machine + "/Volumes/WINDATA"));
  EXPECT_EQ(vc->spaceAnalyzeLoadingVC()->path(), "/Volumes/WINDATA");
  ASSERT_TRUE(waitFor([&] { return vc->uiItem().has_value(); }));
  EXPECT_EQ(vc->uiItem()->path, machine + "/Volumes/WINDATA");
  auto titles = [&] {
    QStringList out;
    for (const auto& item : vc->pathControl()->pathItems()) out << item.title;
    return out;
  };
  EXPECT_EQ(vc->pathControl()->url(), "/Volumes/WINDATA");
  EXPECT_EQ(titles(), (QStringList{"/", "Volumes", "WINDATA"}));

  const FileInfoListModel* rows = vc->tableView()->listModel();
  ASSERT_EQ(rows->itemAt(0)->name, "Photos");
  QTest::mouseDClick(vc->tableView()->viewport(), Qt::LeftButton, {},
                     vc->tableView()->visualRect(rows->index(0, 0)).center());
  ASSERT_EQ(vc->uiItem()->name, "Photos");
  EXPECT_EQ(vc->pathControl()->url(), "/Volumes/WINDATA/Photos");
  EXPECT_EQ(titles(), (QStringList{"/", "Volumes", "WINDATA", "Photos"}));
  // Back up one level by the path bar: the walk counts from the folder on show.
  vc->pathControlClicked(2);
  EXPECT_EQ(vc->uiItem()->path, machine + "/Volumes/WINDATA");

  w->close();
  EXPECT_TRUE(waitFor([&] { return w.isNull(); }));
  if (saved) {
    ::setenv("MACSIM_ROOT", saved->c_str(), 1);
  } else {
    ::unsetenv("MACSIM_ROOT");
  }
}

}  // namespace
