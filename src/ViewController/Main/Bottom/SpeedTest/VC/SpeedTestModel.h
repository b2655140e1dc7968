// SpeedTestModel: the speed-test page's rules that need no widget - which
// volumes it offers and how it names them, how it keeps the chosen one,
// the task it hands the engine, the gauge ratio of a value, the progress
// picture, the font sizes that follow the language or a caption's width,
// and the usage report of a run.
//
// Threads: any thread, except startLabelFontSize (it measures text: main).
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDiskPerf/DiskPerfTaskParam.h"
#include "LogicalLayer/UIDiskEntry.h"

class Defaults;

namespace SpeedTestModel {

// The sizes the two setting lists offer, in order.
const std::vector<QString>& testDataSizes();   // "16 MB" ... "8 GB"
const std::vector<QString>& blockSizes();      // "4 KB" ... "8 MB"
inline constexpr int kDefaultTestDataIndex = 6;   // "1 GB"
inline constexpr int kDefaultBlockSizeIndex = 8;  // "1 MB"

// The volumes a test may run on: every volume with a mount point, disk by
// disk and volume by volume in the given order.
std::vector<UIVolumeEntry> getVolumeEntriesFromDiskEntries(const std::vector<UIDiskEntry>& disks);
// "Backup (External Disk, 500 GB, USB Drive)"; `localize` translates the
// disk kind.
QString volumeText(const UIVolumeEntry& volume, const std::function<QString(const char*)>& localize);
// The position of the first entry named as `last`, if any.
std::optional<size_t> getLastSelectedVolumeEntry(const UIVolumeEntry& last, const std::vector<UIVolumeEntry>& list);

// The engine's record of the chosen volume ("Unknown" for an empty name).
DiskPerfEntry getDiskPerfEntryFromVolumeEntry(const UIVolumeEntry& volume);
// The task of a start: the volume, the two sizes without blanks, and the
// eight step settings from `defaults` in the set the disk's medium picks
// (NVMe set 2 for "ssd", else the default set 1).
DiskPerfTaskParam makeTaskParam(const UIVolumeEntry& volume, const QString& testDataLength,
                                const QString& blockSizeDataLength, const Defaults& defaults);

// The gauge ratio of a value text: 0.1 per factor of ten (0.1 at 1), 0.1 for
// values up to 0.1, 0 for a text that is no number.
double getMetricRadio(const QString& score);
// "icon_speed_progress_1" ... "_20", one per 5 % (0 % shows frame 1).
QString getAnimationImageName(double progress);

// The bold size of the value texts without data, and of the speed heading.
int valueTextFontSize(const QString& languageCode);
int speedLabelFontSize(const QString& languageCode);
// The largest bold size from 30 down to 12 at which `caption` is at most
// 130 points wide (12 when none is).
inline constexpr double kStartLabelMaxWidth = 130;
int startLabelFontSize(const QString& caption);

// The shown value texts of the four steps: speed, io, delay each.
using ScoreTexts = std::array<std::array<QString, 3>, 4>;
// The attribute of the run's result report (pretty-printed JSON).
std::string resultReportAttribute(const std::string& driver, const std::string& driverType,
                                  const std::string& result, double secondsUsed, const ScoreTexts& scores);

}  // namespace SpeedTestModel
