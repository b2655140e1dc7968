/*
 * Formats what the installer maker knows about packages, disks and durations into report
 * attributes and sends them, keeping nothing between calls. Sizes pass through the two sizeText
 * overloads, which choose the unit and leave the text to sizeFromFloat. Catalogue entries become
 * nested JSON objects through productObject, while the other values are plain text under their
 * keys.
 */
#include "LogicalLayer/InfoLogModule/InstallerCreatorInfo.h"

#include <ctime>

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kPage = "InstallerCreator";
constexpr uint64_t kGiB = 1073741824;

// The unit is the caller's choice, made on the exact integer before the conversion to float.
// Single precision keeps about seven digits, so large sizes are rounded: 1073741825 bytes arrive
// here as 1073741824 and give "1.00 GB".
std::string sizeFromFloat(bool megabytes, float bytes) {
  char buffer[64];
  if (megabytes) std::snprintf(buffer, sizeof buffer, "%.2f MB", bytes / 1048576.0f);
  else std::snprintf(buffer, sizeof buffer, "%.2f GB", bytes / 1073741824.0f);
  return buffer;
}

// 75 gives "75 (s)", whereas ReportAttribute::timeUsed writes the bare number.
std::string seconds(uint64_t value) { return ReportAttribute::format("%llu (s)", value); }

// Local time, as the platform's date formatter shows it by default.
std::string dateText(const std::optional<std::chrono::system_clock::time_point>& date) {
  // An absent date, a failed conversion to local time and a failed formatting all end as an empty
  // text, so the report is still sent.
  if (!date) return "";
  const std::time_t t = std::chrono::system_clock::to_time_t(*date);
  std::tm local{};
  if (!::localtime_r(&t, &local)) return "";
  char buffer[32];
  return std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local) ? buffer : "";
}

// Absent fields become empty strings, so each product carries the same keys in the same order. The
// file size is written as a decimal string of bytes, not as a JSON number or through sizeText.
Json productObject(const MacOsProductEntry& p) {
  Json object = Json::object();
  object["osName"] = p.osName.value_or("");
  object["osVersion"] = p.osVersion.value_or("");
  object["buildVer"] = p.buildVer.value_or("");
  object["digestMd5"] = p.digestMd5.value_or("");
  object["downloadUrl"] = p.downloadUrl.value_or("");
  object["metaInfoUrl"] = p.metaInfoUrl.value_or("");
  object["osInstallAppBuddleID"] = p.osInstallAppBuddleID.value_or("");
  object["fileSize"] = std::to_string(p.fileSize);
  object["postDate"] = dateText(p.postDate);
  return object;
}

void send(const char* activity, const std::string& attribute) {
  TwkInfoLog::sendAliyunLog(kPage, activity, attribute, "");
}

}  // namespace

std::string InstallerCreatorInfo::sizeText(int64_t bytes) {
  // The limit is cast to signed so that the comparison stays signed; compared as unsigned, a
  // negative count would turn huge and take the GB form. The limit itself still counts as MB:
  // 1073741824 gives "1024.00 MB".
  return sizeFromFloat(bytes <= static_cast<int64_t>(kGiB), static_cast<float>(bytes));
}

std::string InstallerCreatorInfo::sizeText(uint64_t bytes) {
  return sizeFromFloat(bytes <= kGiB, static_cast<float>(bytes));
}

void InstallerCreatorInfo::sendResultFetchDkgList(const ProductList& list, const std::optional<std::string>& error,
                                                  uint64_t costTime) {
  Json products = Json::array();
  for (const auto& product : list) {
    // Null entries are skipped, so a list of two products with a null between them gives an array
    // of two; an empty list gives "[]".
    if (product) products.push_back(productObject(*product));
  }
  // The product array is nested as real JSON under "result", not as quoted text, and is moved
  // because it is not used again.
  send("Result_FetchPKGList", ReportAttribute()
                                  .setJson("result", std::move(products))
                                  .set("error", error.value_or("Unknown error"))
                                  .set("time_used", seconds(costTime))
                                  .text());
}

void InstallerCreatorInfo::sendClickAddLocalPkg(const std::string& pkg, uint64_t filesize) {
  send("Click_AddLocalPKG", ReportAttribute().set("PKG", pkg).set("size", sizeText(filesize)).text());
}

void InstallerCreatorInfo::sendClickSelectPKG(const std::string& pkg, int64_t filesize, const std::string& version) {
  send("Click_SelectPKG",
       ReportAttribute().set("PKG", pkg).set("size", sizeText(filesize)).set("version", version).text());
}

void InstallerCreatorInfo::sendClickSelectTargetDisk(const std::string& disk, int64_t devsize) {
  send("Click_SelectTargetDisk", ReportAttribute().set("disk", disk).set("size", sizeText(devsize)).text());
}

void InstallerCreatorInfo::sendClickStartCreate(const std::string& pkg, int64_t filesize, const std::string& version,
                                                const std::string& disk, int64_t diskSize) {
  send("Click_StartCreate", ReportAttribute()
                                .set("PKG", pkg)
                                .set("pkg_size", sizeText(filesize))
                                .set("version", version)
                                .set("disk", disk)
                                .set("disk_size", sizeText(diskSize))
                                .text());
}

void InstallerCreatorInfo::sendClickSwitchPowerOff(const std::optional<std::string>& switcher) {
  // An absent value means no report at all, while an empty text that is present is still sent.
  if (switcher) send("Click_SwitchPowerOff", ReportAttribute().set("switcher", *switcher).text());
}

void InstallerCreatorInfo::sendResultInstallerCreate(const std::string& pkg, int64_t filesize,
                                                     const std::string& version, const std::string& disk,
                                                     int64_t diskSize, bool reuslt,
                                                     const std::optional<std::string>& errorInfo, uint64_t costTime) {
  // The error is dropped on success even if one was passed; on failure an absent one is named
  // "Unknown error".
  send("Result_InstallerCreate", ReportAttribute()
                                     .set("pkg", pkg)
                                     .set("pkg_size", sizeText(filesize))
                                     .set("version", version)
                                     .set("disk", disk)
                                     .set("disk_size", sizeText(diskSize))
                                     .set("result", reuslt ? "Success" : "Failed")
                                     .set("error", reuslt ? std::string() : errorInfo.value_or("Unknown error"))
                                     .set("time_used", seconds(costTime))
                                     .text());
}
