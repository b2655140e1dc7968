// The usage reports sent at every start: the start report, the first-run
// user report and the device report.
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include "App/AppDelegate.h"
#include "App/BundleInfo.h"
#include "App/MarkerFile.h"
#include "Device/SystemInfo.h"
#include "Extension/ApplicationExtension.h"
#include "FuncLayer/LibDevMan/TwkCoreService.h"
#include "LogicalLayer/InfoLogModule/StartingInfo.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

namespace {

using ordered_json = nlohmann::ordered_json;

// "major.minor.patch" of the running system; missing parts read 0.
std::string systemVersionNumbers() {
  const QStringList parts = SystemInfo::systemVersion().split(QLatin1Char('.'));
  QStringList numbers;
  // Always gives three numbers: "14.5" becomes "14.5.0" and "15" becomes "15.0.0". A part that is
  // not a number reads 0, and a fourth part is dropped.
  for (int i = 0; i < 3; ++i) numbers << QString::number(i < parts.size() ? parts[i].toInt() : 0);
  return numbers.join(QLatin1Char('.')).toStdString();
}

std::string text(const QString& s) { return s.toStdString(); }

// Builds the first-run report. The ordered JSON type keeps the keys in the order they are added
// here, where the plain one would sort them by name.
ordered_json userReport() {
  const auto version = Application::appsVersion();
  const QLocale::Territory territory = QLocale::system().territory();
  ordered_json report;
  report["Language"] = "English";
  report["Version"] = text(version.first);
  report["Version_Num"] = text(version.second);
  report["Page_ID"] = "";
  report["Test_ID"] = "";
  report["UE"] = "1";
  // An unknown territory is sent as JSON null, not as an empty string, so the key is present
  // either way.
  report["Country"] = territory == QLocale::AnyTerritory ? ordered_json() : ordered_json(text(QLocale::territoryToCode(territory)));
  report["Timezone"] = QTimeZone::systemTimeZoneId().toStdString();
  // Name and numbers are joined without a space here, while aliyunlog_Info_Start() puts one
  // between them; the two fields are not interchangeable.
  report["OS"] = TwkCoreService::getSystemName() + systemVersionNumbers();
  return report;
}

void sendUserReport(const ordered_json& report) {
  TwkInfoLog::sendAliyunLog("Install", "Info_Userinfo", report.dump(), "");
}

}  // namespace

// Sent on each call with no marker consulted, unlike the user report below.
void AppDelegate::aliyunlog_Info_Start() {
  const auto version = Application::appsVersion();
  ordered_json report;
  report["version"] = text(version.first);
  report["version_num"] = text(version.second);
  report["os"] = TwkCoreService::getSystemName() + " " + systemVersionNumbers();
  report["isPortable"] = false;
  TwkInfoLog::sendAliyunLog("Starting", "Info_Start", report.dump(), "");
}

// The marker file decides whether this is the first run. With no file, one is made and the report
// goes out; with a file, the report goes out only if its first-run flag is still true, which
// covers a file that saveLanguageCodeForLoader() made earlier.
void AppDelegate::aliyunlog_Info_Userinfo() {
  const ordered_json report = userReport();
  MarkerFile file(appSupportPath());
  // The lock covers the test, the sending and the write, so the language code cannot be saved in
  // between and then lost when this copy of the dictionary is written back.
  std::lock_guard writing(MarkerFile::writers());
  if (!file.exists()) {
    if (file.createFrom(BundleInfo::infoDictionary(Application::appsVersion()))) {
      if (std::optional<vc::PlistValue> dictionary = file.load()) {
        // The new file's flag is turned off at once, so the next start finds false and returns
        // without sending.
        dictionary->set(MarkerFile::kIsFirstSetUpRun, false);
        file.write(*dictionary);
      }
    }
    sendUserReport(report);
    return;
  }
  // A marker that cannot be read, or whose flag is missing or not a Boolean,
  // counts as already reported: the report is never sent twice.
  std::optional<vc::PlistValue> dictionary = file.load();
  if (!dictionary) return;
  const vc::PlistValue* flag = dictionary->find(MarkerFile::kIsFirstSetUpRun);
  // The order of the tests matters: presence, then type, then value, so the Boolean is read only
  // from an entry that exists and is one.
  if (!flag || flag->type() != vc::PlistValue::Type::Boolean || !flag->boolean()) return;
  sendUserReport(report);
  dictionary->set(MarkerFile::kIsFirstSetUpRun, false);
  file.write(*dictionary);
}

void AppDelegate::aliyunlog_Info_Device() {
  const MacDevInfoEntry info = env_.machineDescription();
  // Details the machine description could not supply are sent as empty strings, so the report
  // always has its four values.
  StartingInfo::sendInfoDevice(info.model.value_or(""), info.cpu_chip.value_or(""), info.gpu_chip.value_or(""),
                               info.ram_size.value_or(""));
}
