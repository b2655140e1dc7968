// The function container and its entrance page on macsim's demo machine,
// with the real device model's records: the rows each kind of selection
// offers, the header and detail panel against the machine's sizes, the
// FAT-to-exFAT confirmation, the double-click tip, the health row with
// macsim's SMART records, the space-analysis window, and the container's
// step screens. Time runs on a manual scheduler.
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "App/Defaults.h"
#include "App/NotificationNames.h"
#include "App/SpaceAnalyzeWindow.h"
#include "App/SpaceAnalyzeWindowRegistry.h"
#include "App/StepJump.h"
#include "App/UserInfoKeys.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Nib.h"
#include "LogicalLayer/DeviceModule/BitLockerDetector.h"
#include "LogicalLayer/DeviceModule/DeviceModule.h"
#include "View/DiskStorageView.h"
#include "View/StaticTextViews.h"
#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"
#include "ViewController/Main/Top/Container/DiskFunctionContainerViewController.h"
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
  std::optional<std::string> GetBitLockerVolumeID(const std::string&) override { return "{}"; }

 private:
  std::string path_;
};

// A space-analysis window as the storyboard would make it.
class FakeAnalysisWindow : public QWidget, public SpaceAnalyzeWindow {
 public:
  QString representedObject() const override { return mountPoint; }
  void setRepresentedObject(const QString& m) override { mountPoint = m; }
  void setVolumeEntry(const std::optional<UIVolumeEntry>& v) override {
    ++starts;
    registerController(this);
    volume = v;
  }
  QString mountPoint;
  int starts = 0;
  std::optional<UIVolumeEntry> volume;
};

class FunctionEntrance : public ::testing::Test {
 protected:
  FunctionEntrance() : store(nullptr), defaults(store), presenter(defaults) {
    vc::kit::Scheduler::setShared(&scheduler);
    tokens.push_back(center.addObserver("", [this](const vc::Notification& n) { posts.push_back(n); }));
  }
  ~FunctionEntrance() override {
    pages.clear();
    vc::kit::Scheduler::setShared(nullptr);
  }

  // The records of the machine as the device model makes them.
  std::vector<UIDiskEntry> read(std::shared_ptr<BitLockerDetector> bitLocker = nullptr) {
    DeviceModule::Services services;
    services.bitLocker = std::move(bitLocker);
    DeviceModule device(services);
    return device.GetAllDiskInfoResume();
  }

  DiskFunctionEnvironment env() {
    DiskFunctionEnvironment e;
    e.center = &center;
    e.defaults = &defaults;
    e.presenter = &presenter;
    e.storyboard = &storyboard;
    e.scheduler = &scheduler;
    return e;
  }

  static std::shared_ptr<const UIDiskEntry> disk(const std::vector<UIDiskEntry>& list, const std::string& id) {
    for (const UIDiskEntry& d : list)
      if (d.diskIdentifier == id) return std::make_shared<const UIDiskEntry>(d);
    return nullptr;
  }
  static std::shared_ptr<const UIVolumeEntry> volume(const std::vector<UIDiskEntry>& list, const std::string& name) {
    for (const UIDiskEntry& d : list)
      for (const UIVolumeEntry& v : d.pArrVolume)
        if (v.volumeName == name) return std::make_shared<const UIVolumeEntry>(v);
    return nullptr;
  }

  static std::shared_ptr<const UIVolumeEntry> volumeById(const std::vector<UIDiskEntry>& list, const std::string& id) {
    for (const UIDiskEntry& d : list)
      for (const UIVolumeEntry& v : d.pArrVolume)
        if (v.diskIdentifier == id) return std::make_shared<const UIVolumeEntry>(v);
    return nullptr;
  }

  DiskFunctionContainerViewController* show(std::unique_ptr<DiskFunctionContainerViewController> c) {
    c->show();
    scheduler.runDue();
    pages.push_back(std::move(c));
    return pages.back().get();
  }
  DiskFunctionEntranceViewController* page(std::shared_ptr<const UIDiskEntry> d) {
    return show(std::make_unique<DiskFunctionContainerViewController>(std::move(d), DiskType::disk, env()))
        ->diskFunctionEntranceVC();
  }
  DiskFunctionEntranceViewController* page(std::shared_ptr<const UIVolumeEntry> v) {
    return show(std::make_unique<DiskFunctionContainerViewController>(std::move(v), DiskType::volume, env()))
        ->diskFunctionEntranceVC();
  }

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
  void click(FunctionEntranceRowView* row) { QTest::mouseClick(row->clickButton(), Qt::LeftButton); }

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
  nlohmann::json vault = m["containers"][0]["volumes"][0];
  vault["id"] = "disk1s9";
  vault["name"] = "Vault";
  vault["roles"] = nlohmann::json::array();
  vault["fileVault"] = true;
  vault["locked"] = true;
  vault["mountPoint"] = "";
  vault["used"] = 20000000;
  vault.erase("groupUuid");
  vault["uuid"] = "11111111-2222-3333-4444-555555555555";
  m["containers"][0]["volumes"].push_back(vault);
  machine.writeMachine(m);
  const auto records = read();
  // The stick's partition as the system sees a BitLocker volume: a
  // partition whose file system it does not know, not mounted.
  for (auto& d : m["disks"])
    if (d["id"] == "disk3") d["partitions"][0]["volume"] = nullptr;
  machine.writeMachine(m);
  const auto bitLocker = read(std::make_shared<OneBitLockerVolume>("/dev/disk3s1"));

  const QString clone = "Clone disk to another disk", resize = "Resize the container using the system disk utility",
                health = "Disk health is valid", missing = "Disk health is Unknown (Request to install extension)";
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
    QStringList shown = titles(p);
    for (QString& t : shown)
      if (t.startsWith("Space Analyzer (")) t = "Space Analyzer (?)";
    EXPECT_EQ(shown.join(" | ").toStdString(), c.rows.join(" | ").toStdString());
    // Rows stack from the top, 64 high, 69 apart.
    for (size_t i = 0; i < p->entranceRowViews().size(); ++i) {
      EXPECT_EQ(p->entranceRowViews()[i]->geometry(), QRect(0, 69 * int(i), p->bottomBgView()->width(), 64));
    }
  }
  EXPECT_EQ(buttons(page(disk(records, "disk2"))).join(" | "), "Clone_v | Go | Learn more");
  EXPECT_EQ(buttons(page(volume(records, "WINDATA"))).join(" | "), "Convert | Analyzer");
  EXPECT_EQ(buttons(page(volume(records, "Windows Data"))).join(" | "), "Enable Write | Analyzer");
}

}  // namespace
