/*
 * Turns interface events into reports without keeping any state between calls. The methods pick an
 * activity name, build the attribute as a small JSON object or pass a ready text through, and go
 * by way of sendHome, which adds the page. sendInfo is the exception: it takes the page from its
 * caller and goes straight to TwkInfoLog.
 */
#include "LogicalLayer/InfoLogModule/HomeInfo.h"

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

namespace {

constexpr const char* kPage = "Home";

// These exact words are sent as report data. Other collectors have their own pair, such as "true"
// and "false" from ReportAttribute::trueFalse, so the result values differ from page to page.
const char* successWord(bool success) { return success ? "sucess" : "fail"; }

void sendHome(const std::string& activity, const std::string& attribute) {
  TwkInfoLog::sendAliyunLog(kPage, activity, attribute, "");
}

// Covers the common case of a single key; reports with more keys chain the set calls themselves.
std::string one(const char* key, const std::string& value) { return ReportAttribute().set(key, value).text(); }

}  // namespace

// The text is not wrapped in JSON, so slashes and quotes in it are not escaped here, unlike in the
// reports built with one().
void HomeInfo::sendClickDiskItem(const std::string& text) { sendHome("Click_DiskItem", text); }
// A click with nothing to add sends an empty attribute, not an empty JSON object:
// ReportAttribute().text() would give "{}".
void HomeInfo::sendClickTabClone() { sendHome("Click_TabClone", ""); }
void HomeInfo::sendClickTabInstallerCreator() { sendHome("Click_TabInstallerCreator", ""); }
void HomeInfo::sendClickTabSpeedTest() { sendHome("Click_TabSpeedTest", ""); }
void HomeInfo::sendClickMenuItem(const std::string& title) { sendHome("Click_MenuItem", one("menu_item", title)); }
void HomeInfo::sendClickDoubleClickDiskBar(const std::string& text) { sendHome("Click_DoubleClickDiskBar", text); }
void HomeInfo::sendClickConvertToGPT(const std::string& disk) { sendHome("Click_ConvertToGPT", one("disk", disk)); }

void HomeInfo::sendClickSpeedTestButton(const std::string& volume) {
  sendHome("Click_SpeedTestButton", one("volume", volume));
}

void HomeInfo::sendClickJumpToResizeUI(const std::string& disk) {
  sendHome("Click_JumpToResizeUI", one("disk", disk));
}

// Shared by the init and fetch reports, which differ just in the activity. Only an absent error is
// replaced; one that is present but empty stays empty.
void HomeInfo::sendResultRemoteConfig(const char* activity, bool success, const std::optional<std::string>& error) {
  sendHome(activity,
           ReportAttribute().set("result", successWord(success)).set("error", error.value_or("Unknown error")).text());
}

void HomeInfo::sendResultRemoteConfigInit(bool success, const std::optional<std::string>& error) {
  sendResultRemoteConfig("Result_RemoteConfig_Init", success, error);
}

void HomeInfo::sendResultRemoteConfigFetch(bool success, const std::optional<std::string>& error) {
  sendResultRemoteConfig("Result_RemoteConfig_Fetch", success, error);
}

void HomeInfo::sendClickSpeed(const std::string& volume) { sendHome("Click_StartDizaReri", one("volume", volume)); }
void HomeInfo::sendHomeInfo(const std::string& activity, const std::string& attribute) { sendHome(activity, attribute); }
void HomeInfo::sendClickMenuInfo(const std::string& item) { sendHomeInfo("Click_ContextMenu", one("menu_item", item)); }

// The time arrives as finished text and is sent unchanged, so its unit and layout are up to the
// caller. The message goes out on success as well as on failure.
void HomeInfo::sendResultFormatInfo(bool success, const std::string& fileSystem, const std::string& msg,
                                    const std::string& timeUsed) {
  sendHomeInfo("Result_Format", ReportAttribute()
                                    .set("file_system", fileSystem)
                                    .set("result", successWord(success))
                                    .set("msg", msg)
                                    .set("time_used", timeUsed)
                                    .text());
}

// The caller names the activity, so one method serves the results of different menu items.
void HomeInfo::sendResultMenuInfo(const std::string& activity, bool success, const std::string& msg) {
  sendHomeInfo(activity, ReportAttribute().set("result", successWord(success)).set("msg", msg).text());
}

// Ends in the same page, activity and key as sendClickSpeed, so the two cannot be told apart in
// the reports.
void HomeInfo::sendClickDiskSpeed(const std::string& volume) {
  sendHomeInfo("Click_StartDizaReri", one("volume", volume));
}

void HomeInfo::sendClickDiskHealth(const std::string& volume, const std::string& status) {
  sendHome("Click_StartDiskHealth", ReportAttribute().set("volume", volume).set("setup_status", status).text());
}

void HomeInfo::sendInfo(const std::string& page, const std::string& activity, const std::string& attribute) {
  TwkInfoLog::sendAliyunLog(page, activity, attribute, "");
}
