// The FAT-to-exFAT conversion screens, in English and in German: the
// conversion waiting and part way, with the stop overlay, and the end steps
// (a plain success, the two successes with a note, failures).
#include <QLabel>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/UserInfoKeys.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "LogicalLayer/TaskModule/Fat2ExFat/Fat2ExFat.h"
#include "LogicalLayer/UIVolumeEntry.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatConvertViewController.h"
#include "ViewController/Main/Bottom/Fat2ExFat/Fat2ExFatResultViewControllers.h"

namespace {

// The order of the members matters: the settings are built on the store, and the language member
// writes to the settings as it is constructed. Destruction goes the other way, so the language
// member leaves the list of living settings while they still exist.
struct Shared {
  vc::NotificationCenter center;
  vc::UserDefaults store{nullptr};
  Defaults defaults{store};
  GalleryLanguage language{defaults};
};

UIVolumeEntry sampleVolume() {
  UIVolumeEntry v;
  v.diskIdentifier = "disk5s1";
  v.volumeName = "BIGFAT";
  v.filesystemName = "MS-DOS (FAT32)";
  v.totalSize = 536870912;
  v.isExternal = true;
  v.parentName = "USB Flash Disk";
  return v;
}

// Makes a screen of the given type with its services set, ready for a prepare step. The static
// fixture exists once for each screen type and lives until the program ends, so the plain pointers
// given to the services outlast the screens.
template <class Step>
std::unique_ptr<QWidget> step(const char* language) {
  static Shared shared;
  // The fixture is reused by later pictures, so both values are written every time. The language
  // set here replaces the gallery's own, which keeps each entry in the language its path names,
  // whatever language the run has.
  shared.defaults.set(DefaultsKeys::isTasking, false);
  shared.defaults.set(DefaultsKeys::currentLanguageCode, QString::fromLatin1(language));
  Fat2ExFatStepServices services;
  services.center = &shared.center;
  services.defaults = &shared.defaults;
  // Drops the work it is given, so no background job runs behind a screen and the picture depends
  // only on what the prepare step sets.
  services.background = [](std::function<void()>) {};
  // Gives the same fixed answer for any disk. It writes through `kind` without a test, so the
  // caller has to pass a valid pointer.
  services.nfsVolumeOfDisk = [](const std::string&, int32_t* kind) -> std::optional<std::string> {
    *kind = 2;
    return "disk5s2";
  };
  auto made = std::make_unique<Step>();
  made->setServices(services);
  return made;
}

// The cast is unchecked; it holds because the entries that use running() and stopping() make their
// widget with step<Fat2ExFatConvertViewController>.
Fat2ExFatConvertViewController& convert(QWidget& w) { return static_cast<Fat2ExFatConvertViewController&>(w); }

void running(QWidget& w) {
  convert(w).setupTitleLabel(sampleVolume());
  convert(w).showProgress(37, 0x1003);
}

// Starts from the running state, so the stop overlay lies over a conversion that is already part
// way.
void stopping(QWidget& w) {
  running(w);
  convert(w).startTaskStopAnimation();  // as Abort and Yes leave it
}

// Builds the notification of a finished conversion. Without a note the key is left out altogether,
// which is the plain success.
vc::Notification succeeded(std::optional<int64_t> note) {
  vc::Notification n{"fat2ExFatSuccessed", {{UserInfoKey::volumeEntryKey, sampleVolume()}}};
  if (note) n.userInfo[UserInfoKey::fat2ExFatNoteKey] = *note;
  return n;
}

// The reason code is always present, while the detail is added only when there is text for it.
vc::Notification failed(int64_t code, const QString& detail = {}) {
  vc::Notification n{"fat2ExFatFailed",
                     {{UserInfoKey::volumeEntryKey, sampleVolume()}, {UserInfoKey::fat2ExFatFailedReasonKey, code}}};
  if (!detail.isEmpty()) n.userInfo[UserInfoKey::fat2ExFatFailedDetailKey] = detail;
  return n;
}

// Adds every screen for one language. English paths have no suffix and others do, as in "success"
// and "success-de", because the registry refuses a path that is added twice. The factories keep
// the `language` pointer and run long after this returns, so it must point to a string literal or
// something that lives as long.
void addIn(GalleryRegistry& r, const char* language) {
  const QString suffix = QString::fromLatin1(language) == QLatin1String("en") ? QString() : "-" + QString::fromLatin1(language);
  auto add = [&](const char* name, auto make, GalleryRegistry::Prepare prepare) {
    r.add(QStringLiteral("screens/Fat2ExFat/") + QString::fromLatin1(name) + suffix, make, prepare);
  };
  add("convert-waiting", [language] { return step<Fat2ExFatConvertViewController>(language); }, {});
  add("convert-running", [language] { return step<Fat2ExFatConvertViewController>(language); }, running);
  add("convert-stopping", [language] { return step<Fat2ExFatConvertViewController>(language); }, stopping);
  using Success = Fat2ExFatConvertSuccessViewController;
  using Failed = Fat2ExFatConvertFailedViewController;
  // The handler is called directly with a built notification, so the screen shows its end state
  // without anything being posted to the center.
  add("success", [language] { return step<Success>(language); },
      [](QWidget& w) { static_cast<Success&>(w).fat2ExFatSuccessed(succeeded(std::nullopt)); });
  // Codes travel as negative numbers. The constant is widened to a signed 64-bit value before the
  // minus, because negating an unsigned 32-bit 5 would give 4294967291 instead of -5.
  add("success-not-mounted", [language] { return step<Success>(language); }, [](QWidget& w) {
    static_cast<Success&>(w).fat2ExFatSuccessed(succeeded(-static_cast<int64_t>(Fat2ExFat::kRemountFailed)));
  });
  add("success-type-unchanged", [language] { return step<Success>(language); }, [](QWidget& w) {
    static_cast<Success&>(w).fat2ExFatSuccessed(succeeded(-static_cast<int64_t>(Fat2ExFat::kTypeChangeFailed)));
  });
  add("failed-too-small", [language] { return step<Failed>(language); },
      [](QWidget& w) { static_cast<Failed&>(w).fat2ExFatFailed(failed(-static_cast<int64_t>(Fat2ExFat::kTooSmall))); });
  add("failed-cancelled", [language] { return step<Failed>(language); },
      [](QWidget& w) { static_cast<Failed&>(w).fat2ExFatFailed(failed(-static_cast<int64_t>(Fat2ExFat::kCancelled))); });
  add("failed-ntfs-served", [language] { return step<Failed>(language); },
      [](QWidget& w) { static_cast<Failed&>(w).fat2ExFatFailed(failed(-static_cast<int64_t>(Fat2ExFat::kNfsRunning))); });
  add("failed-partitioned-disk", [language] { return step<Failed>(language); }, [](QWidget& w) {
    static_cast<Failed&>(w).fat2ExFatFailed(failed(-static_cast<int64_t>(Fat2ExFat::kPartitionedDisk)));
  });
  // What the converter found, below the code's sentence.
  auto addRefused = [&](const char* name, uint32_t code, const char* found) {
    add(name, [language] { return step<Failed>(language); }, [code, found](QWidget& w) {
      static_cast<Failed&>(w).fat2ExFatFailed(failed(-static_cast<int64_t>(code), QString::fromUtf8(found)));
    });
  };
  // The cluster counts are part of the sample sentence; nothing here computes them from the sample
  // volume.
  addRefused("failed-no-free-run", Fat2ExFat::kNoSpace,
             "the exFAT allocation bitmap needs 256 contiguous free clusters, and the longest free run of the volume "
             "has 100 clusters. Make a longer free run (defragment the volume, or move files off it), or copy the "
             "files elsewhere, erase the volume as ExFAT and copy them back");
  addRefused("failed-one-fat", Fat2ExFat::kCheckError,
             "the volume has one FAT; the conversion needs two: it writes the exFAT FAT over the second copy while "
             "the volume keeps reading the first, so that a power cut leaves a volume that opens. Copy the files "
             "elsewhere, erase the volume as ExFAT and copy them back");
}

}  // namespace

static GalleryRegistration fat2ExFatScreens([](GalleryRegistry& r) {
  addIn(r, "en");
  addIn(r, "de");
});
