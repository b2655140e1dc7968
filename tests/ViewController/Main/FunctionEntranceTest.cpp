// The function container and its entrance page on macsim's demo machine,
// with the real device model's records: the rows each kind of selection
// offers, the header and detail panel against the machine's sizes, the
// FAT-to-exFAT confirmation, the double-click tip, the health row with
// macsim's SMART records, the space-analysis window, and the container's
// step screens. Time runs on a manual scheduler.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "Shared/Defaults.h"
#include "Shared/InterfaceLanguage.h"
#include "Shared/NotificationNames.h"
#include "App/SpaceAnalyzeWindow.h"
#include "App/SpaceAnalyzeWindowRegistry.h"
#include "Shared/StepJump.h"
#include "Shared/UserInfoKeys.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Nib.h"
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "Platform/MainThreadWatch.h"
#include "View/BorderButton.h"
#include "View/DiskStorageView.h"
#include "View/HighLightButton.h"
#include "View/StaticTextViews.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerContainerViewController.h"
#include "ViewController/Main/Top/Container/DiskFunctionContainerViewController.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWritePort.h"
#include "Shared/DefaultsKeys.h"
#include "../BitLocker/BitLockerVolumes.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

using namespace vctest;
using Row = EntranceLayout::Row;

// Says yes for one device path, as the engine does for a BitLocker volume.
class OneBitLockerVolume : public BitLockerDetector {
 public:
  explicit OneBitLockerVolume(std::string path) : path_(std::move(path)) {}
  bool IsBitLockerVolume(const std::string& devicePath) override { return devicePath == path_; }
  // Answers with empty braces for any path; the row test needs a value but does not read it.
  std::optional<std::string> GetBitLockerVolumeID(const std::string&) override { return "{}"; }

 private:
  std::string path_;
};

// A space-analysis window as the storyboard would make it.
class FakeAnalysisWindow : public QWidget, public SpaceAnalyzeWindow {
 public:
  QString representedObject() const override { return mountPoint; }
  void setRepresentedObject(const QString& m) override { mountPoint = m; }
  // Counts how often an analysis is started and enters the window in the registry, which is what
  // lets a second click on the same volume find it instead of making another.
  void setVolumeEntry(const std::optional<UIVolumeEntry>& v) override {
    ++starts;
    registerController(this);
    volume = v;
  }
  QString mountPoint;
  int starts = 0;
  std::optional<UIVolumeEntry> volume;
};

// Pages here run against the simulated machine's records, with their own centre, settings and
// presenter. Two clocks are in play: `scheduler` moves only when a test advances it, while device
// and SMART checks answer from real worker threads, so tests wait for those with `qWaitFor`.
class FunctionEntrance : public ::testing::Test {
 protected:
  // The settings have no store behind them, so nothing survives a test; the tip test makes a
  // file-backed one of its own.
  FunctionEntrance() : store(nullptr), defaults(store), presenter(defaults) {
    // Code that takes the shared scheduler instead of the one in the environment also runs on the
    // manual clock.
    vc::kit::Scheduler::setShared(&scheduler);
    // The empty name observes every post, including those a test makes itself, so counts below
    // include the test's own.
    tokens.push_back(center.addObserver("", [this](const vc::Notification& n) { posts.push_back(n); }));
  }
  ~FunctionEntrance() override {
    // The pages go while the shared scheduler is still in place, since their end may cancel
    // timers. The shared pointer is then cleared so that it does not outlive the member it points
    // to.
    pages.clear();
    vc::kit::Scheduler::setShared(nullptr);
  }

  // The records of the machine as the device model makes them.
  std::vector<UIDiskEntry> read(std::shared_ptr<BitLockerDetector> bitLocker = nullptr) {
    DeviceModule::Services services;
    vc::MainThreadWatch::Allowance preparing;  // the machine's records, read by the test itself
    services.bitLocker = std::move(bitLocker);
    // A new model for each call, so a change written to the machine just before is seen. The
    // records returned are a snapshot and do not follow later changes.
    DeviceModule device(services);
    return device.GetAllDiskInfoResume();
  }

  // The device model, NTFS and BitLocker providers are left unset; tests that need them add them
  // to the returned copy.
  DiskFunctionEnvironment env() {
    DiskFunctionEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.presenter = &presenter;
    e.storyboard = &storyboard;
    e.scheduler = &scheduler;
    return e;
  }

  // Returns a copy of the record, so it stays valid after the list has gone, or null when the
  // identifier is not in it.
  static std::shared_ptr<const UIDiskEntry> disk(const std::vector<UIDiskEntry>& list, const std::string& id) {
    for (const UIDiskEntry& d : list)
      if (d.diskIdentifier == id) return std::make_shared<const UIDiskEntry>(d);
    return nullptr;
  }
  // Takes the first volume of that name in disk order, so the names used in the tests have to be
  // unique on the machine.
  static std::shared_ptr<const UIVolumeEntry> volume(const std::vector<UIDiskEntry>& list, const std::string& name) {
    for (const UIDiskEntry& d : list)
      for (const UIVolumeEntry& v : d.pArrVolume)
        if (v.volumeName == name) return std::make_shared<const UIVolumeEntry>(v);
    return nullptr;
  }

  // For a volume that can't be found by name, such as a locked one.
  static std::shared_ptr<const UIVolumeEntry> volumeById(const std::vector<UIDiskEntry>& list, const std::string& id) {
    for (const UIDiskEntry& d : list)
      for (const UIVolumeEntry& v : d.pArrVolume)
        if (v.diskIdentifier == id) return std::make_shared<const UIVolumeEntry>(v);
    return nullptr;
  }

  // Shows the container, runs the work already due, and keeps ownership in `pages`. The pointer
  // returned is good until `pages` is cleared; adding more pages does not move it.
  DiskFunctionContainerViewController* show(std::unique_ptr<DiskFunctionContainerViewController> c) {
    c->show();
    scheduler.runDue();
    pages.push_back(std::move(c));
    return pages.back().get();
  }
  // The overload is chosen by the pointer's type, so a test for a missing record has to pass a
  // typed null pointer.
  DiskFunctionEntranceViewController* page(std::shared_ptr<const UIDiskEntry> d) {
    return show(std::make_unique<DiskFunctionContainerViewController>(std::move(d), DiskType::disk, env()))
        ->diskFunctionEntranceVC();
  }
  DiskFunctionEntranceViewController* page(std::shared_ptr<const UIVolumeEntry> v) {
    return show(std::make_unique<DiskFunctionContainerViewController>(std::move(v), DiskType::volume, env()))
        ->diskFunctionEntranceVC();
  }

  // Takes each title from the tool tip. A hidden row shows up as "(hidden)", so a row that exists
  // but is not shown can't pass for a visible one.
  static QStringList titles(const DiskFunctionEntranceViewController* p) {
    QStringList out;
    for (FunctionEntranceRowView* r : p->entranceRowViews())
      out << (r->isHidden() ? QStringLiteral("(hidden)") : r->titleLabel()->toolTip());
    return out;
  }
  static QStringList buttons(const DiskFunctionEntranceViewController* p) {
    QStringList out;
    for (FunctionEntranceRowView* r : p->entranceRowViews()) out << r->buttonTitle();
    return out;
  }
  // The tiles are found among the document view's children, whose order need not be the order on
  // screen, so they are sorted by x to read from left to right.
  static std::vector<DiskStorageView*> tiles(const DiskFunctionEntranceViewController* p) {
    std::vector<DiskStorageView*> out;
    for (QObject* o : p->documentView()->children())
      if (auto* t = qobject_cast<DiskStorageView*>(o)) out.push_back(t);
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return out;
  }
  std::vector<std::string> postedNames() const {
    std::vector<std::string> out;
    for (const auto& n : posts) out.push_back(n.name);
    return out;
  }
  // Presses the row's main button; the unlock button of a BitLocker row is a separate widget.
  void click(FunctionEntranceRowView* row) { QTest::mouseClick(row->clickButton(), Qt::LeftButton); }

  // Member order matters: the machine comes first and so goes last, `defaults` needs `store` and
  // `presenter` needs `defaults` at construction, and `pages` comes last because the pages point
  // to the members above.
  MacsimMachine machine;
  vc::UserDefaults store;
  Defaults defaults;
  vc::NotificationCenter center;
  SheetPresenter presenter;
  vc::kit::ManualScheduler scheduler;
  vc::kit::Storyboard storyboard;
  std::vector<vc::Notification> posts;
  std::vector<vc::ObserverToken> tokens;
  std::vector<std::unique_ptr<DiskFunctionContainerViewController>> pages;
};

TEST_F(FunctionEntrance, EachKindOfSelectionShowsTheRowsOfItsFeatureList) {
  // A locked FileVault volume in the system's container, as the record keeps it.
  nlohmann::json m = machine.machine();
  // Copying an existing volume gives the new one every field a volume needs; what differs is then
  // overwritten.
  nlohmann::json vault = m["containers"][0]["volumes"][0];
  vault["id"] = "disk1s9";
  vault["name"] = "Vault";
  vault["roles"] = nlohmann::json::array();
  vault["fileVault"] = true;
  vault["locked"] = true;
  vault["mountPoint"] = "";
  vault["used"] = 20000000;
  // Without this the copy would stay in the group of the volume it was made from.
  vault.erase("groupUuid");
  vault["uuid"] = "11111111-2222-3333-4444-555555555555";
  m["containers"][0]["volumes"].push_back(vault);
  machine.writeMachine(m);
  const auto records = read();
  // The stick's partition as the system sees a BitLocker volume: a
  // partition whose file system it does not know, not mounted.
  for (auto& d : m["disks"])
    if (d["id"] == "disk3") d["partitions"][0]["volume"] = nullptr;
  // Written only after `records` was read, so `records` still has the stick with its file system
  // and just `bitLocker` sees the partition without one.
  machine.writeMachine(m);
  const auto bitLocker = read(std::make_shared<OneBitLockerVolume>("/dev/disk3s1"));

  const QString clone = "Clone disk to another disk", resize = "Resize the container using the system disk utility",
                health = "Disk health is valid", missing = "Disk health is Unknown (Request to install extension)";
  // Each case sets either `disk` or `volume` and leaves the other null; that also decides which
  // kind of page is opened.
  struct Case {
    const char* what;
    std::shared_ptr<const UIDiskEntry> disk;
    std::shared_ptr<const UIVolumeEntry> volume;
    QStringList rows;
  };
  const Case cases[] = {
      {"internal system disk", disk(records, "disk0"), nullptr,
       {"Clone OS to an external hard drive and make it bootable", resize, health}},
      {"external GPT disk", disk(records, "disk2"), nullptr, {clone, resize, missing}},
      // No SMART record: the health row is hidden; no MBR-to-GPT row.
      // An external disk while the SMART driver is not loaded; no MBR-to-GPT row.
      {"MBR stick", disk(records, "disk3"), nullptr, {clone, resize, missing}},
      {"APFS system volume", nullptr, volume(records, "Macintosh HD"), {}},
      {"APFS data volume", nullptr, volume(records, "Macintosh HD - Data"), {"Space Analyzer (?)"}},
      {"locked APFS volume", nullptr, volume(records, "Vault"), {}},
      {"FAT32 volume", nullptr, volume(records, "WINDATA"),
       {"Convert the disk from FAT to ExFAT", "Space Analyzer (?)"}},
      {"exFAT volume", nullptr, volume(records, "Photos 2024"), {"Space Analyzer (?)"}},
      {"NTFS volume", nullptr, volume(records, "Windows Data"), {"NTFS volume is read-only", "Space Analyzer (?)"}},
      {"BitLocker volume", nullptr, volumeById(bitLocker, "disk3s1"), {"This volume is encrypted with BitLocker"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.disk || c.volume);
    DiskFunctionEntranceViewController* p = c.disk ? page(c.disk) : page(c.volume);
    const auto shown = [&] {
      // The figures in the space analyzer title depend on the machine's file systems, so they are
      // masked as "?"; the window test checks them.
      QStringList out = titles(p);
      for (QString& t : out)
        if (t.startsWith("Space Analyzer (")) t = "Space Analyzer (?)";
      return out.join(" | ").toStdString();
    };
    // The health row settles once the driver and SMART checks answer from their workers.
    QTest::qWaitFor([&] { return shown() == c.rows.join(" | ").toStdString(); }, 5000);
    // The comparison is repeated after the wait so that a timeout shows both texts and not just a
    // failed condition.
    EXPECT_EQ(shown(), c.rows.join(" | ").toStdString());
    // Rows stack from the top, 64 high, 69 apart.
    for (size_t i = 0; i < p->entranceRowViews().size(); ++i) {
      EXPECT_EQ(p->entranceRowViews()[i]->geometry(), QRect(0, 69 * int(i), p->bottomBgView()->width(), 64));
    }
  }
  DiskFunctionEntranceViewController* external = page(disk(records, "disk2"));
  // The last button also depends on the driver check, so it is waited for as well; the volume
  // pages below need no wait.
  QTest::qWaitFor([&] { return buttons(external).join(" | ") == "Clone | Go | Learn more"; }, 5000);
  EXPECT_EQ(buttons(external).join(" | "), "Clone | Go | Learn more");
  EXPECT_EQ(buttons(page(volume(records, "WINDATA"))).join(" | "), "Convert | Analyzer");
  EXPECT_EQ(buttons(page(volume(records, "Windows Data"))).join(" | "), "Enable Write | Analyzer");
}

TEST_F(FunctionEntrance, TheHeaderAndDetailPanelShowTheDeviceModelsSizes) {
  const auto records = read();
  // disk2: 384 MiB, partitions WINDATA 64 MB, Photos 2024 48 MB, Windows Data the rest;
  // each tile shows what its file system holds, a little less than its partition.
  DiskFunctionEntranceViewController* d = page(disk(records, "disk2"));
  EXPECT_EQ(d->diskNameLabel()->toolTip(), "USB3.0 Portable SSD");
  EXPECT_EQ(d->diskDesLabel()->toolTip(), "USB External Disk (GUID_partition_scheme)");
  // 384 MiB is 402653184 bytes, which in decimal units is 402.65 MB.
  EXPECT_EQ(d->diskCapacityLabel()->text().toStdString(), "402.65 (MB)");
  EXPECT_EQ(d->diskIconName(), "icon_external_disk");
  QStringList names, sizes;
  for (DiskStorageView* t : tiles(d)) {
    names << t->containerNameLabel()->text();
    sizes << t->storageLabel()->text();
  }
  EXPECT_EQ(names.join(" | "), "WINDATA | Photos 2024 | Windows Data");
  // Only the first two sizes are fixed. The third partition takes whatever is left on the disk, so
  // its size is not spelled out.
  EXPECT_EQ(sizes.mid(0, 2).join(" | "), "62.99 (MB) | 45.9 (MB)");
  const auto disk2 = disk(records, "disk2");
  std::vector<int64_t> values;
  for (const UIVolumeEntry& v : disk2->pArrVolume) values.push_back(v.totalSize);
  // The bar gets exact byte counts in the order of the record, not the rounded sizes of the tiles.
  EXPECT_EQ(d->storageBarView()->partValues(), values);
  EXPECT_EQ(d->storageBarView()->partColors()[1], QColor("#F7B219"));

  // A volume in an APFS container: the container's size; used, "--", free.
  const auto data = volume(records, "Macintosh HD - Data");
  DiskFunctionEntranceViewController* v = page(data);
  EXPECT_EQ(v->diskCapacityLabel()->text(), EntranceLayout::sizeText(data->totalContainerSize));
  // The free part is measured on the container and not on the volume. For a container of 100 with
  // 60 used in it, 40 of them by this volume, the parts are 40, 0 and 40.
  EXPECT_EQ(v->storageBarView()->partValues(),
            (std::vector<int64_t>{data->usedSize, 0, data->totalContainerSize - data->usedContainerSize}));
  sizes.clear();
  names.clear();
  for (DiskStorageView* t : tiles(v)) {
    names << t->containerNameLabel()->text();
    sizes << t->storageLabel()->text();
  }
  EXPECT_EQ(names.join(" | "), "Used | Others | Unused");
  // The middle part is 0 in the bar, and its tile shows "--" where a size would stand.
  EXPECT_EQ(sizes[1], "--");
  EXPECT_EQ(sizes[0], EntranceLayout::sizeText(data->usedSize));

  // A FAT32 partition: the device model gives a partition its file
  // system's own size as its container size, so the page shows that.
  const auto windata = volume(records, "WINDATA");
  DiskFunctionEntranceViewController* f = page(windata);
  // The same figure as the WINDATA tile on the disk's page above, so the two pages agree about the
  // volume.
  EXPECT_EQ(f->diskCapacityLabel()->text(), "62.99 (MB)");
  EXPECT_EQ(f->diskDesLabel()->toolTip(), "USB External Disk (MS-DOS (FAT32))");
  EXPECT_EQ(f->storageBarView()->partValues(),
            (std::vector<int64_t>{windata->usedSize, 0, windata->totalContainerSize - windata->usedContainerSize}));
  EXPECT_EQ(f->diskNameLabel()->customTextColor(), QColor("#1D1D1F"));
}

TEST_F(FunctionEntrance, ALanguageChangeRebuildsThePageInTheNewLanguage) {
  const auto records = read();
  DiskFunctionEntranceViewController* p = page(volume(records, "WINDATA"));
  const QString capacity = p->diskCapacityLabel()->text();
  const std::vector<int64_t> parts = p->storageBarView()->partValues();
  const auto rowsBefore = p->entranceRowViews();
  ASSERT_TRUE(InterfaceLanguage::select(0, defaults, center));  // German
  // The rebuild is queued on the scheduler and not done inside `select`, so without this the old
  // texts would still be there.
  scheduler.runDue();
  EXPECT_EQ(p->diskDesLabel()->toolTip(), "Externes USB-Laufwerk (MS-DOS (FAT32))");
  QStringList names, sizes;
  for (DiskStorageView* t : tiles(p)) {
    names << t->containerNameLabel()->text();
    sizes << t->storageLabel()->text();
  }
  EXPECT_EQ(names.join(" | "), "Belegt | Andere | Frei");
  EXPECT_EQ(sizes[1], "--");
  // The very same row objects are kept and given new texts, so a pointer to a row stays usable
  // after a language change.
  EXPECT_EQ(p->entranceRowViews(), rowsBefore);
  EXPECT_EQ(titles(p)[0], "Das Laufwerk von FAT in ExFAT umwandeln");
  EXPECT_TRUE(titles(p)[1].startsWith("Speicheranalyse ("));
  EXPECT_EQ(p->doubleClickTipsView()->descTextView()->string(), "Doppelklicken, um den Inhalt im Finder anzuzeigen");
  // Only words change with the language; the capacity text and the byte counts must come out as
  // before.
  EXPECT_EQ(p->diskCapacityLabel()->text(), capacity);
  EXPECT_EQ(p->storageBarView()->partValues(), parts);
}

// The page owns every widget it makes, through a language rebuild too:
// none is left once it goes.
TEST_F(FunctionEntrance, APageThatGoesLeavesNoWidgetBehind) {
  const auto records = read();
  auto widgets = [] {
    // A widget given to `deleteLater` still counts until its event is delivered, so those events
    // are flushed before counting. Without it the count would include widgets already on their way
    // out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QApplication::allWidgets().size();
  };
  const auto before = widgets();
  // One disk page and one volume page, so both kinds of tiles and rows are made before the
  // language change rebuilds them.
  page(disk(records, "disk0"));
  page(volume(records, "WINDATA"));
  ASSERT_TRUE(InterfaceLanguage::select(0, defaults, center));
  scheduler.runDue();
  pages.clear();
  // Equality covers both directions: no widget left behind by the pages, and none that was there
  // before taken away with them.
  EXPECT_EQ(widgets(), before);
}

TEST_F(FunctionEntrance, AClickOnThePageClosesTheSidebarMenuAndATipStripOutsideIt) {
  const auto records = read();
  DiskFunctionEntranceViewController* p = page(volume(records, "Windows Data"));
  QWidget strip(p);
  // The strip covers x 600 to 847 and y 300 to 418, so (650, 350) lies inside it and (20, 700)
  // outside.
  strip.setGeometry(600, 300, 248, 119);
  strip.show();
  p->setUnlockBitLockerTipsView(&strip);
  // Drops what building the page posted, so the names below come from the clicks alone.
  posts.clear();
  QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(650, 350));  // inside
  EXPECT_TRUE(strip.isVisible());
  // A click inside the strip leaves it open but still closes the sidebar menu; the two reactions
  // are independent.
  EXPECT_EQ(postedNames(), std::vector<std::string>{"removeSideBarMenu"});
  QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(20, 700));  // outside
  EXPECT_FALSE(strip.isVisible());
  EXPECT_EQ(postedNames().size(), 2u);
}

TEST_F(FunctionEntrance, TheFatToExFatConfirmationAsksAndOnYesHandsTheVolumeToTheConversion) {
  const auto records = read();
  const auto windata = volume(records, "WINDATA");
  DiskFunctionEntranceViewController* p = page(windata);
  FunctionEntranceRowView* row = p->rowView(Row::diskFat2ExFat);
  ASSERT_EQ(p->entranceRowViews().front(), row);

  // No: the sheet goes, nothing is posted.
  click(row);
  AlertViewController* sheet = p->fat2ExFatAlert();
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(presenter.isShowing(sheet));
  EXPECT_TRUE(defaults.get(DefaultsKeys::isAlertShowing));
  // Cleared after the sheet has opened, so the empty list below speaks only for what follows the
  // answer.
  posts.clear();
  QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(presenter.isShowing(sheet));
  EXPECT_FALSE(defaults.get(DefaultsKeys::isAlertShowing));
  // Well past the 300 ms over which a yes sends its posts, so a late one would be caught.
  scheduler.advance(vc::kit::Ms(1000));
  EXPECT_TRUE(posts.empty());

  // Yes: disabled at once, the sheet goes, then the three posts in order.
  click(row);
  sheet = p->fat2ExFatAlert();
  ASSERT_TRUE(sheet);
  QTest::mouseClick(sheet->sureButton(), Qt::LeftButton);
  // Disabling the button in the click itself keeps a second click from starting the conversion
  // twice. The sheet is still readable here although it is no longer showing.
  EXPECT_FALSE(sheet->sureButton()->isEnabled());
  EXPECT_FALSE(presenter.isShowing(sheet));
  EXPECT_FALSE(defaults.get(DefaultsKeys::isAlertShowing));
  // Advancing by zero runs what is due now: the request that makes the container create the step
  // screens. It has to come first, since the move that follows needs a screen to go to.
  scheduler.advance(vc::kit::Ms(0));
  ASSERT_EQ(postedNames(), std::vector<std::string>{"diskFunctionEntranceAddNewVC"});
  EXPECT_EQ(*posts[0].get<std::string>(UserInfoKey::diskFunctionEntranceTypeKey), "diskFat2ExFat");
  // At 250 ms comes the move from the page to the conversion screen.
  scheduler.advance(vc::kit::Ms(250));
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(readStepJump<Fat2ExFatStepType>(posts[1]),
            std::make_pair(Fat2ExFatStepType::diskFunctionEntranceVC, Fat2ExFatStepType::fat2ExFatConvertVC));
  // At 250 + 50 = 300 ms the volume itself is sent, when the receiving screen exists and has been
  // moved to.
  scheduler.advance(vc::kit::Ms(50));
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[2].name, "diskEntranceSendParamToFat2ExFatVC");
  ASSERT_TRUE(posts[2].get<UIVolumeEntry>(UserInfoKey::volumeEntryKey));
  EXPECT_EQ(posts[2].get<UIVolumeEntry>(UserInfoKey::volumeEntryKey)->volumeName, "WINDATA");

  // Without a volume nothing opens and the flag keeps its value.
  p->showFat2ExFatAlert(nullptr);
  // A null volume must be turned away before any sheet is presented.
  EXPECT_EQ(presenter.showingCount(), 0);
}

TEST_F(FunctionEntrance, TheDoubleClickTipClosesForGoodAndIsRemembered) {
  TempDir dir;
  const std::string file = dir / "defaults.json";
  // These settings are backed by a file, so the flag can be read back by a second instance, as
  // after a restart.
  auto persisted = std::make_unique<vc::UserDefaults>(vc::makeFileDefaultsStore(file));
  auto firstRun = std::make_unique<Defaults>(*persisted);
  const auto records = read();
  DiskFunctionEnvironment e = env();
  e.defaults = firstRun.get();
  // The lambda holds `e` by reference, so changing `e.defaults` later affects the pages made
  // afterwards. The generic parameter takes a disk or a volume record.
  auto showPage = [&](auto record, DiskType type) {
    auto c = std::make_unique<DiskFunctionContainerViewController>(record, type, e);
    c->show();
    pages.push_back(std::move(c));
    return pages.back()->diskFunctionEntranceVC();
  };
  // A disk page has no tip even while the flag would allow one; the tip is about opening a volume.
  EXPECT_FALSE(showPage(disk(records, "disk2"), DiskType::disk)->doubleClickTipsView()->isVisible());
  DiskFunctionEntranceViewController* v = showPage(volume(records, "WINDATA"), DiskType::volume);
  DoubleClickTipsView* tip = v->doubleClickTipsView();
  ASSERT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->descTextView()->string(), "Double-click to start browsing content with Finder");
  // Under the bar, 104 in from the right edge, 256 by 73.
  const QRect bar(v->storageBarView()->mapTo(v, QPoint()), v->storageBarView()->size());
  // `QRect::bottom()` is the last row inside the bar, so + 1 steps below it and + 6 is the gap. A
  // bar at y 100 with height 20 has bottom 119 and puts the tip at 126; on a page 1000 wide its x
  // is 640.
  EXPECT_EQ(tip->geometry(), QRect(v->width() - 104 - 256, bar.bottom() + 1 + 6, 256, 73));

  QTest::mouseClick(tip->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(tip->isVisible());
  EXPECT_FALSE(firstRun->get(DefaultsKeys::isAppFirstLaunch));
  // The flag is not tied to the volume: closing the tip on one keeps it away from the others.
  EXPECT_FALSE(showPage(volume(records, "Photos 2024"), DiskType::volume)->doubleClickTipsView()->isVisible());

  // A later run reads the flag back from the settings file.
  pages.clear();
  // Torn down in order of use: the pages point to these settings and the settings refer to the
  // store, so the pages went first and the store goes last.
  firstRun.reset();
  persisted.reset();
  vc::UserDefaults reread(vc::makeFileDefaultsStore(file));
  Defaults laterRun(reread);
  e.defaults = &laterRun;
  EXPECT_FALSE(showPage(volume(records, "WINDATA"), DiskType::volume)->doubleClickTipsView()->isVisible());
}

TEST_F(FunctionEntrance, ADeviceThatLeftTheModelShowsTheEmptyPage) {
  // No record at all: empty texts, a size of 0, no parts, tiles or rows.
  for (auto* p : {page(std::shared_ptr<const UIDiskEntry>()), page(std::shared_ptr<const UIVolumeEntry>())}) {
    // The typed null pointers pick the disk and the volume overload, so both kinds of page are
    // tried with nothing to show.
    EXPECT_EQ(p->diskNameLabel()->toolTip(), "");
    EXPECT_EQ(p->diskCapacityLabel()->text(), "0 (B)");
    EXPECT_TRUE(p->entranceRowViews().empty());
    EXPECT_TRUE(tiles(p).empty());
    EXPECT_TRUE(p->storageBarView()->partValues().empty());
    // A double-click with no volume behind the bar must simply do nothing.
    QTest::mouseDClick(p->storageBarView(), Qt::LeftButton);
  }
  // A page told that its device left: the empty page, its timer stopped.
  DiskFunctionEntranceViewController* system = page(disk(read(), "disk0"));
  // The timer starts only after the health checks have answered from their workers, so it has to
  // be seen running before the test can show that it stops.
  ASSERT_TRUE(QTest::qWaitFor([&] { return system->isHealthTimerRunning(); }, 5000));
  system->deviceLeftModel();
  EXPECT_FALSE(system->isHealthTimerRunning());
  EXPECT_TRUE(system->entranceRowViews().empty());
  EXPECT_EQ(system->diskNameLabel()->toolTip(), "");
  // Two of the ten-second periods: a timer still armed would fire here on a page without a disk.
  scheduler.advance(vc::kit::Ms(20000));
  // A disk detached while its page was up: rows still act without it.
  const auto records = read();
  const auto stick = disk(records, "disk3");
  // The record was read before the detach and is a copy, so the page below is built for a disk the
  // machine no longer has.
  ASSERT_TRUE(machine.macsim({"detach", "disk3"}).ok());
  DiskFunctionEntranceViewController* p = page(stick);
  click(p->rowView(Row::cloneDisk));
  EXPECT_TRUE(std::find(postedNames().begin(), postedNames().end(), "diskEntranceSendParamToCloneVC") !=
              postedNames().end());
  // Lets the delayed steps started by the click run as well; they too have to cope with the
  // missing disk.
  scheduler.advance(vc::kit::Ms(20000));
}

TEST_F(FunctionEntrance, TheHealthRowShowsTheSmartValuesAndRefreshesEveryTenSeconds) {
  const auto records = read();
  nlohmann::json smart;
  const nlohmann::json m = machine.machine();
  for (const auto& d : m["disks"])
    if (d["id"] == "disk0") smart = d["smart"];
  // The machine's NVMe record: spare left after wear, and the temperature.
  const int life = smart.value("availableSpare", 0) - smart.value("percentageUsed", 0);
  // The remaining life is the spare minus the wear: a spare of 100 and 2 used give 98%. Both
  // values come from the machine's record, so the text follows it.
  const QString expected = QStringLiteral("Disk health is valid (Remaining life %1%, temprature %2\u2103)")
                               .arg(life)
                               .arg(smart.value("temperature", 0));

  DiskFunctionEntranceViewController* p = page(disk(records, "disk0"));
  FunctionEntranceRowView* row = p->rowView(Row::diskHealth);
  EXPECT_EQ(row->buttonTitle(), "S.M.A.R.T");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row->titleLabel()->toolTip() == expected; }, 20000))
      << row->titleLabel()->toolTip().toStdString();
  EXPECT_TRUE(p->isHealthTimerRunning());

  // Counts the machine's `smartctl` calls that have "-a" as an argument of its own. The quotes in
  // the search text keep longer options that contain it from matching.
  auto smartReads = [&] {
    int n = 0;
    for (const auto& c : machine.calls())
      if (c["tool"] == "smartctl" && c["argv"].dump().find("\"-a\"") != std::string::npos) ++n;
    return n;
  };
  // Taken once the row shows its values, so the page's first reading is already included.
  const int before = smartReads();
  scheduler.advance(vc::kit::Ms(10000));
  // The tick comes from the manual clock but the reading runs on a worker, hence the wait. One
  // period must add exactly one reading.
  ASSERT_TRUE(QTest::qWaitFor([&] { return smartReads() == before + 1; }, 20000));

  // A rebuild (language change) keeps one timer; the page's end stops it.
  const size_t timers = scheduler.pending();
  center.post("languageChanged");
  scheduler.runDue();
  // An equal number means that the rebuild did not add a second timer next to the running one,
  // which would double the readings.
  EXPECT_EQ(scheduler.pending(), timers);
  const size_t withPage = scheduler.pending();
  pages.clear();
  // Fewer pending entries after the page has gone shows that its timer was cancelled and not left
  // to fire into a destroyed page.
  EXPECT_LT(scheduler.pending(), withPage);

  // The click opens the health page for the disk, in every state.
  DiskFunctionEntranceViewController* external = page(disk(records, "disk2"));
  EXPECT_FALSE(external->isHealthTimerRunning());
  posts.clear();
  click(external->rowView(Row::diskHealth));
  // Exactly one post, and at once: opening the health page has no delayed steps like those of the
  // conversion.
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(*posts[0].get<std::string>(UserInfoKey::diskFunctionEntranceTypeKey), "diskHealth");
  EXPECT_EQ(posts[0].get<UIDiskEntry>(UserInfoKey::diskHealthCurrentDiskEntryKey)->diskIdentifier, "disk2");
}

TEST_F(FunctionEntrance, TheSpaceAnalyzerOpensOneWindowPerMountPoint) {
  std::vector<FakeAnalysisWindow*> made;
  // The storyboard would load the real window; this puts a fake in its place and keeps a plain
  // pointer to each one made, while ownership goes with the returned `unique_ptr`.
  storyboard.add("SpaceAnalyze", "SpaceAnalyzeWC", [&]() -> std::unique_ptr<QObject> {
    auto w = std::make_unique<FakeAnalysisWindow>();
    made.push_back(w.get());
    return w;
  });
  const auto records = read();
  DiskFunctionEntranceViewController* windata = page(volume(records, "WINDATA"));
  FunctionEntranceRowView* row = windata->rowView(Row::spaceAnalyze);
  const auto v = volume(records, "WINDATA");
  EXPECT_EQ(row->titleLabel()->toolTip(),
            "Space Analyzer (" + EntranceLayout::compactSizeText(v->usedSize) + "/" +
                EntranceLayout::compactSizeText(v->totalSize) + ")");
  click(row);
  click(row);
  ASSERT_EQ(made.size(), 1u);
  // The second click must neither make a window nor start the analysis again in the one that is
  // open.
  EXPECT_EQ(made[0]->starts, 1);
  EXPECT_EQ(made[0]->mountPoint.toStdString(), *v->mountPoint);
  // Another mount point gets a window of its own while the first is still open.
  click(page(volume(records, "Photos 2024"))->rowView(Row::spaceAnalyze));
  EXPECT_EQ(made.size(), 2u);
  // A closed window leaves the registry; the next click opens a new one.
  made[0]->close();
  // The fake does not leave the registry when closed, so the test takes it out; otherwise the next
  // click would find the closed window.
  unregisterController(made[0]);
  click(row);
  EXPECT_EQ(made.size(), 3u);
  // The registry is shared by the whole process, so the windows left are taken out to keep them
  // from later tests.
  for (auto* w : SpaceAnalyzeWindowRegistry::shared().allWindowControllers()) {
    unregisterController(w);
    w->close();
  }
}

// The container with step screens from its storyboard.
class FunctionContainer : public FunctionEntrance {
 protected:
  FunctionContainer() {
    for (const char* name : {"Fat2ExFatConvertViewController", "Fat2ExFatConvertSuccessViewController",
                             "Fat2ExFatConvertFailedViewController"}) {
      // The object name is what `names()` later reads to tell the screens apart. `name` points to
      // a string literal, so capturing the pointer is fine after the loop has ended.
      storyboard.add("DiskFunction", name, [name]() -> std::unique_ptr<QObject> {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(name);
        return w;
      });
    }
    // A record with no features is enough, because these tests send the feature requests
    // themselves instead of clicking rows.
    UIVolumeEntry v;
    v.volumeName = "USBSTICK";
    container = show(std::make_unique<DiskFunctionContainerViewController>(std::make_shared<const UIVolumeEntry>(v),
                                                                           DiskType::volume, env()));
  }
  void request(const char* type) {
    // The type is wrapped in a `std::string` because the container reads it as one; a value of
    // another type is ignored, as the first test shows with a number.
    center.post("diskFunctionEntranceAddNewVC", {{"diskFunctionEntranceTypeKey", std::string(type)}});
  }
  template <class Step>
  void move(const char* name, Step from, Step to) {
    // Both ends share one template type, which goes along with the post. That lets the container
    // tell a conversion step from a BitLocker step of the same number.
    postStepJump(name, from, to, center);
  }
  QStringList names() const {
    QStringList out;
    for (QWidget* w : container->childViewControllers()) out << w->objectName();
    return out;
  }
  DiskFunctionContainerViewController* container = nullptr;
};

TEST_F(FunctionContainer, FeatureRequestsLeaveThePageAndThatFeaturesStepScreens) {
  EXPECT_EQ(container->childViewControllers().size(), 1u);
  // None of these three adds a screen: an unlock leaves just the page, the second name is unknown,
  // and the third carries a number where a string is expected.
  request("diskUnlock");
  request("noSuchFeature");
  center.post("diskFunctionEntranceAddNewVC", {{"diskFunctionEntranceTypeKey", 3}});
  EXPECT_EQ(container->childViewControllers().size(), 1u);

  request("diskFat2ExFat");
  const auto first = container->childViewControllers();
  request("diskFat2ExFat");
  // Compares the pointers, so asking again for the same conversion must keep its screens and not
  // only end with the same number of them.
  EXPECT_EQ(container->childViewControllers(), first);  // the same three screens
  EXPECT_EQ(names().mid(1).join(","), "Fat2ExFatConvertViewController,Fat2ExFatConvertSuccessViewController,"
                                      "Fat2ExFatConvertFailedViewController");

  request("diskTurnOff");
  const auto turnOff = container->childViewControllers();
  request("diskTurnOff");
  // The three conversion screens are gone: one feature's screens replace those of another instead
  // of piling up.
  ASSERT_EQ(container->childViewControllers().size(), 2u);  // the page and the turn-off wizard
  EXPECT_EQ(container->childViewControllers()[1], container->bitLockerContainer());
  EXPECT_NE(container->childViewControllers()[1], turnOff[1]);  // made anew
  request("diskUnlock");
  // An unlock takes the wizard away and puts nothing in its place, so only the page remains.
  EXPECT_EQ(container->childViewControllers().size(), 1u);
}

TEST_F(FunctionContainer, StepMovesSlideAndTheEndOfAFlowReachesTheMainWindowHalfASecondLater) {
  // A move while the page is alone changes nothing, and ends no flow.
  move("fat2ExFatAskDiskFunctionContainerPushVC", Fat2ExFatStepType::diskFunctionEntranceVC,
       Fat2ExFatStepType::fat2ExFatConvertVC);
  // The target screen does not exist yet, so the index must stay within the single child.
  EXPECT_EQ(container->currentViewControllerIndex(), 0);

  request("diskFat2ExFat");
  move("fat2ExFatAskDiskFunctionContainerPushVC", Fat2ExFatStepType::diskFunctionEntranceVC,
       Fat2ExFatStepType::fat2ExFatConvertVC);
  EXPECT_EQ(container->currentViewControllerIndex(), 1);
  EXPECT_EQ(container->lastSlide(), DiskFunctionContainerViewController::Slide::left);
  move("fat2ExFatAskDiskFunctionContainerPushVC", Fat2ExFatStepType::fat2ExFatConvertVC,
       Fat2ExFatStepType::fat2ExFatConvertFailedVC);
  EXPECT_EQ(container->lastSlide(), DiskFunctionContainerViewController::Slide::left);
  // Long enough for the slides to finish, so the geometry below is the resting one that fills the
  // container.
  scheduler.advance(vc::kit::Ms(600));
  EXPECT_EQ(container->currentChild()->objectName(), "Fat2ExFatConvertFailedViewController");
  EXPECT_EQ(container->currentChild()->geometry(), container->rect());

  // Steps of the other feature, or plain integers, are not this feature's.
  move("fat2ExFatAskDiskFunctionContainerPushVC", BitLockerStepType::BitLockerFailedVC,
       BitLockerStepType::BitLockerEntranceVC);
  center.post("fat2ExFatAskDiskFunctionContainerPushVC", {{"fromIndex", 3}, {"toIndex", 0}});
  // Taken as steps of this feature, the plain 3 to 0 would have led back to the page; the index
  // staying at 3 shows that both posts were ignored.
  EXPECT_EQ(container->currentViewControllerIndex(), 3);

  // Puts the settings in the state of a running task, so that the reset at the end of the flow can
  // be seen.
  defaults.set(DefaultsKeys::isTasking, true);
  defaults.set(DefaultsKeys::taskingName, QStringLiteral("Convert"));
  posts.clear();
  move("fat2ExFatAskDiskFunctionContainerPushVC", Fat2ExFatStepType::fat2ExFatConvertFailedVC,
       Fat2ExFatStepType::diskFunctionEntranceVC);
  EXPECT_EQ(container->lastSlide(), DiskFunctionContainerViewController::Slide::right);
  EXPECT_EQ(container->currentViewControllerIndex(), 0);
  // At 499 ms the task still counts as running; the single millisecond after it reaches the 500 ms
  // at which the flow ends.
  scheduler.advance(vc::kit::Ms(499));
  EXPECT_TRUE(defaults.get(DefaultsKeys::isTasking));
  scheduler.advance(vc::kit::Ms(1));
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
  EXPECT_EQ(defaults.get(DefaultsKeys::taskingName), "");
  // The first name is the test's own move. The other two are the container's: the disk list
  // changed, then the cover comes off the sidebar.
  EXPECT_EQ(postedNames(), (std::vector<std::string>{"fat2ExFatAskDiskFunctionContainerPushVC", "diskChanged",
                                                     "sideBarRemoveMaskView"}));
  EXPECT_TRUE(container->diskFunctionEntranceVC()->isVisible());

  // Back to the page while it already shows: no transition, yet the flow ends.
  posts.clear();
  move("fat2ExFatAskDiskFunctionContainerPushVC", Fat2ExFatStepType::fat2ExFatConvertFailedVC,
       Fat2ExFatStepType::diskFunctionEntranceVC);
  scheduler.advance(vc::kit::Ms(500));
  // Again the move plus the two closing posts, so the end of the flow does not depend on a slide
  // having taken place.
  EXPECT_EQ(postedNames().size(), 3u);

  // BitLocker: 2 to 0 is no end of a flow; 1 to 0 is.
  request("diskTurnOff");
  posts.clear();
  move("bitLockerFunctionContainerPushVC", BitLockerStepType::BitLockerTurnOffVC,
       BitLockerStepType::BitLockerEntranceVC);
  scheduler.advance(vc::kit::Ms(500));
  // Only the test's own move is there; returning from the turn-off step closes nothing.
  EXPECT_EQ(postedNames().size(), 1u);
  move("bitLockerFunctionContainerPushVC", BitLockerStepType::BitLockerConfirmVC,
       BitLockerStepType::BitLockerEntranceVC);
  scheduler.advance(vc::kit::Ms(500));
  // One post from the earlier move, one from this one, and the two that end a flow: 1 + 1 + 2 = 4.
  EXPECT_EQ(postedNames().size(), 4u);
}

// The NTFS write row and the BitLocker rows of a page, driven by their own
// classes: what the page's rows send reaches the module and the BitLocker
// side given by the environment.
class PageNtfsWrite : public EntranceNtfsWritePort {
 public:
  void setNfsConfigAppFunc(NtfsNfsModule::ConflictFunc f) override { conflict = std::move(f); }
  // Answers on the calling thread that no program holds the volume, so the enable follows without
  // a dialog and the kill functions below have nothing to do.
  void checkConflictApp(const std::string&) override { conflict(false, std::vector<ConflicAppInfo>{}); }
  void setKillConflictAppFunc(NtfsNfsModule::KillFunc) override {}
  void killConflictApp(const std::vector<ConflicAppInfo>&) override {}
  void setEnableNtfsWriteFunc(NtfsNfsModule::EnableFunc f) override { enable = std::move(f); }
  void enableNtfsWrite(const std::string& v, const std::string&, const std::string& d, const std::string&,
                       const std::string&) override {
    // Volume and disk are joined into one text, so a single comparison checks that the pair
    // belongs together.
    enabled.push_back(v + " on " + d);
  }
  void setDisableNtfsWriteFunc(NtfsNfsModule::DisableFunc) override {}
  void disableNtfsWrite(const std::string&) override {}
  NtfsNfsModule::ConflictFunc conflict;
  NtfsNfsModule::EnableFunc enable;
  std::vector<std::string> enabled;
};

// Accepts every credential but offers no popup to ask for one. Mounting only counts and reports
// that it has started; the outcome is posted by the test.
class PageBitLocker : public EntranceBitLockerManager {
 public:
  int64_t verifyPassword(const EntranceBitLockerRequest&) override { return 0; }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest&) override { return 0; }
  bool mountNFS() override { return ++mounts, true; }
  bool unmountNFS(const EntranceBitLockerRequest&, UnmountCallback) override { return false; }
  void updateCache() override {}
  SheetViewController* makeCredentialPopup(bool) override { return nullptr; }
  int mounts = 0;
};

TEST_F(FunctionEntrance, TheNtfsWriteRowOfThePageServesTheVolumeOnItsDisk) {
  auto ntfs = std::make_shared<PageNtfsWrite>();
  DiskFunctionEnvironment e = env();
  // The provider hands out the test's own object, so what the page's row sends can be read from
  // `ntfs`.
  e.ntfsWrite = [ntfs] { return ntfs; };
  auto device = std::make_shared<DeviceModule>();
  e.deviceModule = [device] { return device; };
  const auto records = read();
  std::shared_ptr<const UIVolumeEntry> v;
  for (const UIDiskEntry& d : records)
    for (const UIVolumeEntry& candidate : d.pArrVolume)
      if (candidate.filesystemName.value_or("").find("NTFS") != std::string::npos)
        v = std::make_shared<const UIVolumeEntry>(candidate);
  ASSERT_TRUE(v);
  {
    vc::MainThreadWatch::Allowance preparing;  // the model's first reading, done by the test
    // Fills the model that the row will ask for the volume's disk; without a first reading it
    // would have no disks to search.
    device->GetAllDiskInfoResume();
  }
  auto* p = show(std::make_unique<DiskFunctionContainerViewController>(v, DiskType::volume, e))->diskFunctionEntranceVC();
  FunctionEntranceRowView* row = p->rowView(Row::ntfsWrite);
  ASSERT_FALSE(row->isHidden());
  EXPECT_EQ(row->buttonTitle(), "Enable Write");
  click(row);
  // Both are needed: the call to the module, and the disk record the row gives to a page that was
  // opened with a volume only.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ntfs->enabled.size() == 1 && p->diskEntry(); }, 3000));
  EXPECT_EQ(ntfs->enabled[0], *v->diskIdentifier + " on disk2");
  EXPECT_EQ(p->diskEntry()->diskIdentifier, "disk2");
  // Here the test plays the module and reports success through the callback the row registered;
  // the button changes only after this.
  ntfs->enable(0, "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return row->buttonTitle() == "Disable Write"; }, 3000));
}

TEST_F(FunctionEntrance, TheBitLockerRowOfThePageUnlocksAndItsStripHangsInThePage) {
  auto manager = std::make_shared<PageBitLocker>();
  DiskFunctionEnvironment e = env();
  e.bitLocker = [manager] { return manager; };
  auto v = std::make_shared<UIVolumeEntry>();
  v->diskIdentifier = "disk3s1";
  v->volumeName = "SECRET";
  v->filesystemName = "BitLocker";
  // Not mounted is the state in which the row offers "Unlock".
  v->mountStatus = UIVolumeEntry::kNotMounted;
  v->pArrFunc = {7};
  auto* p = show(std::make_unique<DiskFunctionContainerViewController>(std::shared_ptr<const UIVolumeEntry>(v),
                                                                       DiskType::volume, e))
                ->diskFunctionEntranceVC();
  FunctionEntranceRowView* row = p->rowView(Row::diskTurnOff);
  ASSERT_FALSE(row->isHidden());
  EXPECT_EQ(row->buttonTitle(), "Unlock");

  // This button only opens the strip; unlocking is done by the row's main button further down.
  QTest::mouseClick(row->unlockButton(), Qt::LeftButton);
  QWidget* strip = p->unlockBitLockerTipsView();
  ASSERT_TRUE(strip);
  // Being a child of the page, the strip is placed in the page's coordinates and goes when the
  // page goes.
  EXPECT_EQ(strip->parentWidget(), p);
  EXPECT_TRUE(strip->isVisible());
  QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(strip->isVisible());

  click(row);
  // The disabled button marks the row as busy; it stays so until the result is posted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !row->clickButton()->isEnabled(); }, 3000));
  EXPECT_EQ(manager->mounts, 1);
  // The mount marks the application as busy with a task, and the result below has to clear that
  // again.
  EXPECT_TRUE(defaults.get(DefaultsKeys::isTasking));
  // The mount answers through the centre and not through a return value. Zero is success, after
  // which the button can be used again.
  center.post(NotificationName::bitLockerNFSMoutResult, {{UserInfoKey::bitlockerNFSMoutResult, int64_t(0)}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return row->clickButton()->isEnabled(); }, 3000));
  EXPECT_FALSE(defaults.get(DefaultsKeys::isTasking));
}

// The Windows-made volume whose conversion was paused, on a stick of the
// machine: the device model, asking the engine, records it as BitLocker
// with its protectors, and the page offers its unlock and turn-off row.
TEST_F(FunctionEntrance, APausedWindowsVolumeIsABitLockerVolumeWithItsRow) {
  TempDir dir;
  const std::string archive = std::string(VC_SOURCE_DIR) + "/tests/data/bitlocker/bitlocker-paused.tar.xz";
  ASSERT_EQ(runTool({"tar", "-xJf", archive, "-C", dir.path()}).exitStatus, 0);
  const std::string volume = dir / "bitlocker-paused/bitlk-partially-encrypted-aes-cbc-128.img";
  const uint64_t bytes = std::filesystem::file_size(volume);
  // The image is 4 MiB larger than the volume: 1 MiB lies in front of the partition, and the rest
  // leaves room for the partition table's second copy at the end.
  const std::string disk = machine.makeImage("paused-stick.img", bytes + (4u << 20));
  // Sector 2048 of 512 bytes is 1 MiB, the same place `dd` writes to below with a block size of 1M
  // and a seek of 1. The length is given in KiB, hence the division by 1024.
  ASSERT_EQ(runTool({"sgdisk", "-n", "1:2048:+" + std::to_string(bytes / 1024) + "K", "-t", "1:0700", disk})
                .exitStatus,
            0);
  // `notrunc` keeps the image at its full length, and with it the table copy at the end; `sparse`
  // skips blocks of zeros, so the large image takes less space and time.
  ASSERT_EQ(runTool({"dd", "if=" + volume, "of=" + disk, "bs=1M", "seek=1", "conv=notrunc,sparse", "status=none"})
                .exitStatus,
            0);
  const std::string id = machine.attach(disk, true, "Paused Stick");
  ASSERT_FALSE(id.empty());

  const auto v = volumeById(read(BitLockerDetector::Engine()), id + "s1");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->filesystemName, "BitLocker");
  // Compares the whole mask, so a protector too many fails as well as one missing.
  EXPECT_EQ(v->bitLockerProtectorType,
            BitLockerDetector::kPasswordProtector | BitLockerDetector::kRecoveryPasswordProtector);
  const std::string ids = v->bitLockerVolumeID.value_or("");
  // Searches the text for each identifier, so neither their order nor what stands between them
  // matters.
  EXPECT_NE(ids.find("5530D300-515D-46D7-B8D6-E77A9DBE8BF5"), std::string::npos) << ids;  // the password's
  EXPECT_NE(ids.find("BF563C45-4036-42F4-B04A-46F2C9862570"), std::string::npos) << ids;  // the recovery password's

  DiskFunctionEntranceViewController* p = page(v);
  FunctionEntranceRowView* row = p->rowView(Row::diskTurnOff);
  ASSERT_FALSE(row->isHidden());
  EXPECT_EQ(row->buttonTitle(), "Unlock");
  EXPECT_TRUE(row->unlockButton()->isVisible());
  // Unlock and turn-off share one row; a second title naming BitLocker would mean that they had
  // been split.
  EXPECT_EQ(titles(p).filter(QStringLiteral("BitLocker")).size(), 1) << titles(p).join(", ").toStdString();
}

}  // namespace

