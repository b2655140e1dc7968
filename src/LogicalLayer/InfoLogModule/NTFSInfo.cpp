/*
 * Sends prompt reports, which carry a running count, and volume reports, which carry the volume
 * and, for results, the outcome. The three helpers fix the page and the attribute layout, so most
 * public methods just supply the activity. The two counters are the only state and are shared by
 * all callers in the process.
 */
#include "LogicalLayer/InfoLogModule/NTFSInfo.h"

#include <atomic>
#include <cstdint>

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

namespace {

constexpr const char* kPromptPage = "Install Extentions";
constexpr const char* kPage = "NTFSWriting";

// Atomic because the prompts may be reported from different threads; each prompt has its own
// count.
std::atomic<uint32_t> u32ReferDisableSIPTimes{0};
std::atomic<uint32_t> u32ReferAllowExtentionTimes{0};

void sendPrompt(const char* activity, std::atomic<uint32_t>& counter) {
  // fetch_add returns the value before the addition, hence the + 1. Two simultaneous first calls
  // get 1 and 2; adding and then reading separately could report 2 twice.
  const uint32_t times = counter.fetch_add(1) + 1;
  TwkInfoLog::sendAliyunLog(kPromptPage, activity, ReportAttribute().setNumber("re_popup_times", times).text(), "");
}

void sendVolume(const char* activity, const std::string& volume) {
  TwkInfoLog::sendAliyunLog(kPage, activity, ReportAttribute().set("volume", volume).text(), "");
}

void sendResult(const char* activity, const std::string& volume, bool success, const std::string& error) {
  // setOutcome is not used because it would also add "time_used", and no times are known here.
  const std::string attribute = ReportAttribute()
                                    .set("volume", volume)
                                    .set("result", ReportAttribute::trueFalse(success))
                                    .set("error", success ? std::string() : error)
                                    .text();
  TwkInfoLog::sendAliyunLog(kPage, activity, attribute, "");
}

}  // namespace

void NTFSInfo::sendReferDisableSIP() { sendPrompt("Info_ReferDisableSIP", u32ReferDisableSIPTimes); }
void NTFSInfo::sendReferAllowExtention() { sendPrompt("Info_ReferAllowExtention", u32ReferAllowExtentionTimes); }

void NTFSInfo::sendClickLearnMore(const std::string& link) {
  TwkInfoLog::sendAliyunLog(kPromptPage, "Click_LearnMore", ReportAttribute().set("link", link).text(), "");
}

void NTFSInfo::sendClickEnableNTFSWriting(const std::string& volume) { sendVolume("Click_EnableNTFSWriting", volume); }
void NTFSInfo::sendClickDisableNTFSWriting(const std::string& volume) {
  sendVolume("Click_DisableNTFSWriting", volume);
}

void NTFSInfo::sendResultEnableNTFSWriting(const std::string& volume, bool success, const std::string& error) {
  sendResult("Result_EnableNTFSWriting", volume, success, error);
}

void NTFSInfo::sendResultDisableNTFSWriting(const std::string& volume, bool success, const std::string& error) {
  sendResult("Result_DisableNTFSWriting", volume, success, error);
}
