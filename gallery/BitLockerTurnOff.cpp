// The BitLocker turn-off screens: the confirmation, the progress part way,
// the success with its highlighted advice, a failure, a turn-off that could
// not start and one whose write the disk did not take; and the wizard that
// holds them, on its first step.
#include "Shared/Defaults.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerContainerViewController.h"
#include "ViewController/Main/Bottom/BitLocker/Container/BitLockerSteps.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceBitLockerManager.h"

namespace {

// Holds the request the screens show; starts nothing.
class StillBitLocker : public EntranceBitLockerManager {
 public:
  int64_t verifyPassword(const EntranceBitLockerRequest&) override { return 0; }
  int64_t verifyRecoveryKey(const EntranceBitLockerRequest&) override { return 0; }
  bool mountNFS() override { return false; }
  bool unmountNFS(const EntranceBitLockerRequest&, UnmountCallback) override { return false; }
  void updateCache() override {}
  SheetViewController* makeCredentialPopup(bool) override { return nullptr; }
};

// Declared in order of need: defaults is built from store and language from defaults, so neither
// may move above its source.
struct Shared {
  vc::NotificationCenter center;
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  GalleryLanguage language{defaults};
};

// The static set is built once and serves every screen, while the manager and the request are new
// on each call. An error put in for one failure picture therefore cannot turn up on the next
// screen.
BitLockerStepServices services(std::optional<int64_t> errorId, const std::string& errorDetail = {}) {
  static Shared shared;
  auto manager = std::make_shared<StillBitLocker>();
  auto request = std::make_shared<EntranceBitLockerRequest>();
  request->volume = "Archive";
  // Stays empty for the screens that show no failure, which keeps "no error" apart from an error
  // whose id is 0.
  request->errorId = errorId;
  request->errorDetail = errorDetail;
  manager->setCurrentVolumeData(request);
  BitLockerStepServices services;
  services.manager = manager;
  services.center = &shared.center;
  services.defaults = &shared.defaults;
  // Drops every job, so nothing a step hands to the background runs and the screen keeps the state
  // the gallery gave it.
  services.background = [](std::function<void()>) {};
  return services;
}

// Step must be a QWidget that can be made without arguments and has setServices. The services are
// set before the widget is handed out, so a step applied later, such as progress(37), finds them
// in place.
template <class Step>
std::unique_ptr<QWidget> step(std::optional<int64_t> errorId = std::nullopt, const std::string& errorDetail = {}) {
  auto made = std::make_unique<Step>();
  made->setServices(services(errorId, errorDetail));
  return made;
}

}  // namespace

static GalleryRegistration bitLockerTurnOff([](GalleryRegistry& r) {
  r.add("bitlocker/TurnOff/confirm", [] { return step<BitLockerConfirmViewController>(); });
  // No job runs that could report progress, so the figure is set by a direct call. The cast fits
  // because step made exactly this type.
  r.add("bitlocker/TurnOff/progress", [] { return step<BitLockerTurnOffViewController>(); },
        [](QWidget& w) { static_cast<BitLockerTurnOffViewController&>(w).progress(37); });
  r.add("bitlocker/TurnOff/success", [] { return step<BitLockerSuccessViewController>(); });
  // The failure pictures use one and the same screen and differ only in the request: the id and,
  // for the write the disk did not take, the detail text as well.
  r.add("bitlocker/TurnOff/failed", [] { return step<BitLockerFailedViewController>(-0x1030004); });
  r.add("bitlocker/TurnOff/failed-cannot-start", [] { return step<BitLockerFailedViewController>(-0x1090002); });
  r.add("bitlocker/TurnOff/failed-disk-did-not-take-a-write",
        [] { return step<BitLockerFailedViewController>(-0x1030005, "Input/output error"); });
  // The braces make an empty optional, so the wizard starts with no error id, not with 0.
  r.add("bitlocker/TurnOff/wizard", [] { return std::make_unique<BitLockerContainerViewController>(services({})); });
});
