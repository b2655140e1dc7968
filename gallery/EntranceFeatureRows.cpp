// The NTFS write row, the BitLocker row and its tip strips of a volume's
// function entrance, in their states, on a small page.
#include <QApplication>
#include <QVBoxLayout>

#include "Shared/Defaults.h"
#include "GalleryRegistry.h"
#include "Kit/Layer.h"
#include "Kit/ManualScheduler.h"
#include "Kit/Simulate.h"
#include "Kit/View.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "View/FunctionEntranceRowView.h"
#include "ViewController/Alert/SheetPresenter.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerRow.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWriteRow.h"
#include "ViewController/Main/Top/View/UnlockBitLockerTipsView.h"

namespace {

// A page of the gallery: white, 600 wide, with one row near its top; its
// services go nowhere.
class GalleryPage : public vc::kit::View, public EntranceFeatureHost {
 public:
  // The stretch goes in while the layout is still empty, so a row inserted above it later is held
  // at the top and the spare space falls below. With margins of 20 on each side, the default
  // height of 100 leaves 60 for the row, and the width of 600 leaves 560.
  explicit GalleryPage(std::shared_ptr<UIVolumeEntry> v, int height = 100) : volume_(std::move(v)) {
    layer().setBackgroundColor(QColor(Qt::white));
    resize(600, height);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(20, 20, 20, 20);
    layout_->addStretch();
  }
  std::shared_ptr<const UIVolumeEntry> volumeEntry() const override { return volume_; }
  std::shared_ptr<const UIDiskEntry> diskEntry() const override { return nullptr; }
  void setDiskEntry(std::shared_ptr<const UIDiskEntry>) override {}
  // The interface asks for a widget that can be changed from a const method, hence the cast. It is
  // the page itself.
  QWidget* pageView() const override { return const_cast<GalleryPage*>(this); }
  QWidget* sheetPresenting() const override { return nullptr; }
  void deviceLeftModel() override {}

  // Hands out pointers to the page's own members: they are borrowed, and each page has its own
  // set, so a notification from one page does not reach another's centre.
  EntranceServices services() {
    EntranceServices s;
    s.center = &center_;
    s.defaults = &defaults_;
    s.presenter = &presenter_;
    return s;
  }
  void place(QWidget* row) {
    row->setFixedHeight(FunctionEntranceRowView::kRowHeight);
    // Position 0 puts the row before the stretch. Appending it instead would push it to the bottom
    // of the page.
    layout_->insertWidget(0, row);
  }

 private:
  std::shared_ptr<UIVolumeEntry> volume_;
  QVBoxLayout* layout_;
  vc::NotificationCenter center_;
  // The store has no file behind it. The order of these members matters, because defaults_ is
  // built on store_ and presenter_ on defaults_.
  vc::UserDefaults store_{nullptr};
  Defaults defaults_{store_};
  SheetPresenter presenter_{defaults_};
};

// Everything the BitLocker row asks stays unanswered here.
class SilentBitLocker : public EntranceBitLockerManager {
 public:
  int64_t verifyPassword(const EntranceBitLockerRequest&) override { return 1; }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest&) override { return 1; }
  bool mountNFS() override { return false; }
  bool unmountNFS(const EntranceBitLockerRequest&, UnmountCallback) override { return false; }
  void updateCache() override {}
  SheetViewController* makeCredentialPopup(bool) override { return nullptr; }
};

// The setters drop the callbacks they are given and the requests do nothing, so no answer ever
// comes back to the row. Its state is only what the volume's status and the picture's own steps
// give it.
class SilentNtfs : public EntranceNtfsWritePort {
 public:
  void setNfsConfigAppFunc(NtfsNfsModule::ConflictFunc) override {}
  void checkConflictApp(const std::string&) override {}
  void setKillConflictAppFunc(NtfsNfsModule::KillFunc) override {}
  void killConflictApp(const std::vector<ConflicAppInfo>&) override {}
  void setEnableNtfsWriteFunc(NtfsNfsModule::EnableFunc) override {}
  void enableNtfsWrite(const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&) override {}
  void setDisableNtfsWriteFunc(NtfsNfsModule::DisableFunc) override {}
  void disableNtfsWrite(const std::string&) override {}
};

// Makes the volume a row is about. Only the mount status and the file system vary, and the status
// is what separates the pictures at rest: 12 for read-only, 13 for read-write or unlocked, 14 for
// locked.
std::shared_ptr<UIVolumeEntry> volume(int32_t status, const char* fileSystem) {
  auto v = std::make_shared<UIVolumeEntry>();
  v->diskIdentifier = "disk4s3";
  v->volumeName = "Data";
  v->filesystemName = fileSystem;
  v->mountStatus = status;
  return v;
}

std::unique_ptr<QWidget> ntfsPage(int32_t status) {
  // Static, so the port outlives each page whose row was built on it.
  static SilentNtfs ntfs;
  auto page = std::make_unique<GalleryPage>(volume(status, "NTFS"));
  // The row is created with the page as its parent. That gives it an owner and lets the
  // preparation steps below find it again with findChild. What place() puts in the layout is the
  // view the row supplies, not the row object.
  auto* row = new EntranceNtfsWriteRow(*page, page->services(), ntfs, page.get());
  page->place(row->getNTFSWriteEntranceRowView());
  return page;
}

// Follows the same pattern as ntfsPage, with one silent manager shared by the pages. A caller asks
// for more height when something has to fit below the row.
std::unique_ptr<QWidget> bitLockerPage(int32_t status, int height = 100) {
  static auto manager = std::make_shared<SilentBitLocker>();
  auto page = std::make_unique<GalleryPage>(volume(status, "BitLocker"), height);
  auto* row = new EntranceBitLockerRow(*page, page->services(), manager, nullptr, page.get());
  page->place(row->getDiskTurnOffEntranceRowView());
  return page;
}

// Runs five rounds of pending events without waiting for time to pass, which is enough for posted
// layout work but does not see an animation through to its end.
void settle(QWidget&) {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}


GalleryRegistration entranceFeatureRows([](GalleryRegistry& r) {
  r.add("entrance/NtfsWriteRow/read-only", [] { return ntfsPage(12); });
  r.add("entrance/NtfsWriteRow/read-write", [] { return ntfsPage(13); });
  r.add("entrance/NtfsWriteRow/busy", [] { return ntfsPage(12); }, [](QWidget& page) {
    settle(page);
    // The animation is started by hand, since the silent port would never lead to it. The page
    // settles first so that the row has its final place, and again afterwards so that the change
    // is in the picture.
    page.findChild<EntranceNtfsWriteRow*>()->startNTFSConvertAnimation();
    settle(page);
  });
  r.add("entrance/BitLockerRow/locked", [] { return bitLockerPage(14); });
  r.add("entrance/BitLockerRow/unlocked", [] { return bitLockerPage(13); });
  r.add("entrance/BitLockerRow/busy", [] { return bitLockerPage(14); }, [](QWidget& page) {
    settle(page);
    page.findChild<EntranceBitLockerRow*>()->startNTFSUnlockConvertAnimation();
    settle(page);
  });
  // The page is 260 high here, which leaves 220 between the margins, so the strip that opens has
  // room beneath the row. A click on the unlock button opens it, as a user would.
  r.add("entrance/UnlockBitLockerTipsView/under-the-row", [] { return bitLockerPage(14, 260); }, [](QWidget& page) {
    settle(page);
    vc::kit::Simulate::click(page.findChild<FunctionEntranceRowView*>()->unlockButton());
    settle(page);
  });
  r.add("entrance/UnlockBitLockerFailedTipsView/shown", [] {
    auto main = std::make_unique<vc::kit::View>();
    main->layer().setBackgroundColor(QColor(0xF5, 0xF5, 0xF7));
    main->resize(900, 200);
    // Nothing here advances this clock, so no time passes for the strip. It is static because the
    // strip is still on show after this function has returned.
    static vc::kit::ManualScheduler still;  // the strip stays as it was shown
    UnlockBitLockerFailedTipsView::showIn(main.get(), still);
    return std::unique_ptr<QWidget>(std::move(main));
  });
});

}  // namespace
