/*
 * Computes what the speed-test page shows and what it hands to the engine, without keeping state
 * of its own. Disk entries become a flat volume list, a chosen volume and two size texts become a
 * task, and value texts become gauge ratios and finally a JSON report. The functions depend only
 * on their arguments, on Defaults that are read but not written, and on two constant lists whose
 * positions the header's default indexes refer to.
 */
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestModel.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Extension/FontExtension.h"
#include "Extension/StringExtension.h"
#include "Tools/ByteFormat.h"
#include "Tools/TextHelper.h"

namespace SpeedTestModel {

const std::vector<QString>& testDataSizes() {
  // kDefaultTestDataIndex counts into this list: index 6 is "1 GB". A size inserted before it
  // would silently change the default.
  static const std::vector<QString> sizes{"16 MB", "32 MB", "64 MB", "128 MB", "256 MB",
                                          "512 MB", "1 GB",  "2 GB",  "4 GB",   "8 GB"};
  return sizes;
}

const std::vector<QString>& blockSizes() {
  // The same holds for kDefaultBlockSizeIndex: index 8 is "1 MB".
  static const std::vector<QString> sizes{"4 KB",   "8 KB",   "16 KB", "32 KB", "64 KB", "128 KB",
                                          "256 KB", "512 KB", "1 MB",  "2 MB",  "4 MB",  "8 MB"};
  return sizes;
}

std::vector<UIVolumeEntry> getVolumeEntriesFromDiskEntries(const std::vector<UIDiskEntry>& disks) {
  std::vector<UIVolumeEntry> list;
  for (const UIDiskEntry& disk : disks)
    for (const UIVolumeEntry& volume : disk.pArrVolume)
      if (!volume.mountPoint.value_or(std::string()).empty()) list.push_back(volume);
  return list;
}

QString volumeText(const UIVolumeEntry& volume, const std::function<QString(const char*)>& localize) {
  // The C locale keeps the number's format the same in every interface language.
  const FormattedBytes size = formatBytes(volume.totalSize, 2, QLocale::c());
  // All five texts go into one arg() call, which replaces the markers in a single pass, so a
  // volume name that itself contains "%2" stays as it is.
  return QStringLiteral("%1 (%2, %3 %4, %5)")
      .arg(QString::fromStdString(volume.volumeName.value_or(std::string())),
           localize(volume.isExternal ? "External Disk" : "Internal Disk"), size.value, rawValue(size.unit),
           QString::fromStdString(volume.parentName.value_or(std::string())));
}

std::optional<size_t> getLastSelectedVolumeEntry(const UIVolumeEntry& last, const std::vector<UIVolumeEntry>& list) {
  const std::string name = last.volumeName.value_or(std::string());
  // With two volumes of the same name the first wins, and a missing name matches an empty one.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].volumeName.value_or(std::string()) == name) return i;
  return std::nullopt;
}

DiskPerfEntry getDiskPerfEntryFromVolumeEntry(const UIVolumeEntry& volume) {
  DiskPerfEntry entry;
  const std::string name = volume.volumeName.value_or(std::string());
  entry.volumeName = name.empty() ? std::string("Unknown") : name;
  entry.moutPointPath = volume.mountPoint;
  entry.diskIdentifer = volume.diskIdentifier;
  entry.phydiskIdentifier = volume.parentIdentifer;
  entry.phydiskName = volume.parentName;
  entry.phydiskType = volume.parentType;
  entry.phydiskSize = volume.parentDiskSize;
  entry.volumeSize = volume.totalSize;
  entry.isExternal = volume.isExternal;
  entry.bEncrypted = volume.bEncrypted;
  return entry;
}

DiskPerfTaskParam makeTaskParam(const UIVolumeEntry& volume, const QString& testDataLength,
                                const QString& blockSizeDataLength, const Defaults& defaults) {
  DiskPerfTaskParam param;
  param.diskPerfEntry = getDiskPerfEntryFromVolumeEntry(volume);
  // "1 GB" is handed over as "1GB".
  param.strTestDataLen = removingWhitespaces(testDataLength).toStdString();
  param.strTestDataBlockLen = removingWhitespaces(blockSizeDataLength).toStdString();
  // Only the exact text "ssd" picks set 2; a missing type falls to set 1. The set not picked keeps
  // the values its type starts with.
  const bool ssd = volume.parentType.value_or(std::string()) == "ssd";
  param.iUseParamType = ssd ? 2 : 1;
  DiskPerfDetectParam& set = ssd ? param.nvmeSsdParam : param.defaultParam;
  const auto fill = [&defaults](DiskPerfCtrlParams& step, const DefaultsKey<int32_t>& queue,
                                const DefaultsKey<int32_t>& threads) {
    step.iQueueSize = defaults.get(queue);
    step.iThreadCount = defaults.get(threads);
  };
  // Key numbers 1 to 4 follow the step order: sequential read, random read, sequential write,
  // random write.
  fill(set.seqRead, DefaultsKeys::queueSizeValue1, DefaultsKeys::workerThreadsValue1);
  fill(set.randomRead, DefaultsKeys::queueSizeValue2, DefaultsKeys::workerThreadsValue2);
  fill(set.seqWrite, DefaultsKeys::queueSizeValue3, DefaultsKeys::workerThreadsValue3);
  fill(set.randomWrite, DefaultsKeys::queueSizeValue4, DefaultsKeys::workerThreadsValue4);
  return param;
}

double getMetricRadio(const QString& score) {
  const std::string text = score.trimmed().toStdString();
  if (text.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be a number: "12.5" passes, while "12.5 MB" or a caption leaves a rest and
  // gives 0.
  if (end == text.c_str() || *end != '\0') return 0;
  // 1 gives 0.1 * log10(10) = 0.1, and 1000 gives 0.1 * log10(10000) = 0.4.
  if (v > 0.1) return 0.1 * std::log10(10 * v);
  return 0.1;
}

QString getAnimationImageName(double progress) {
  const double clamped = std::clamp(progress, 0.0, 100.0);
  // Rounds to the nearest frame: 42 gives 8.4 and frame 8, 100 gives frame 20. Progress below 2.5
  // rounds to 0, which has no picture and falls back to frame 1.
  const long n = std::lround(clamped / 5);
  return QStringLiteral("icon_speed_progress_%1").arg(n >= 1 && n <= 20 ? n : 1);
}

int valueTextFontSize(const QString& languageCode) {
  if (languageCode == QLatin1String("de") || languageCode == QLatin1String("fr")) return 17;
  if (languageCode == QLatin1String("pt-PT")) return 19;
  return 20;
}

int speedLabelFontSize(const QString& languageCode) { return languageCode == QLatin1String("de") ? 12 : 16; }

int startLabelFontSize(const QString& caption) {
  int size = 30;
  while (size > 12 && TextHelper::widthOfString(caption, sfProBoldFont(size)) > kStartLabelMaxWidth) --size;
  return size;
}

std::string resultReportAttribute(const std::string& driver, const std::string& driverType,
                                  const std::string& result, double secondsUsed, const ScoreTexts& scores) {
  static const char* const kSteps[] = {"seq_read", "rnd_read", "seq_write", "rnd_write"};
  // ordered_json keeps keys in insertion order, so the order of the assignments here is the order
  // in the report.
  nlohmann::ordered_json score = nlohmann::ordered_json::array();
  for (size_t i = 0; i < scores.size(); ++i) {
    nlohmann::ordered_json values;
    values["speed"] = scores[i][0].toStdString();
    values["io"] = scores[i][1].toStdString();
    values["delay"] = scores[i][2].toStdString();
    nlohmann::ordered_json step;
    // Each step becomes an object with a single key, such as "seq_read", inside the score array.
    step[kSteps[i]] = values;
    score.push_back(step);
  }
  nlohmann::ordered_json report;
  report["driver"] = driver;
  report["driver_type"] = driverType;
  report["result"] = result;
  report["time_used"] = QString::asprintf("%.2f", secondsUsed).toStdString();
  report["score"] = score;
  // dump() throws on text that is not valid UTF-8, so the std::string arguments must be UTF-8.
  return report.dump(2);
}

}  // namespace SpeedTestModel
