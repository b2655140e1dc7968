/*
 * Builds the reports of one scan and keeps what the later ones need. The start call stores disk,
 * volume and start time; the result call reads them back, so it must come after the start on the
 * same object. The location click uses none of this state.
 */
#include "LogicalLayer/InfoLogModule/SpaceAnalysisInfo.h"

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

namespace {

constexpr const char* kPage = "SpaceAnalyze";

}  // namespace

void SpaceAnalysisInfo::sendClickStartSpaceAnalyze(const std::string& newDisk, const std::string& newVolume,
                                                   uint64_t tm) {
  disk = newDisk;
  volume = newVolume;
  startTime = tm;
  TwkInfoLog::sendAliyunLog(kPage, "Click_StartSpaceAnalyze",
                            ReportAttribute().set("disk", newDisk).set("volume", newVolume).text(), "");
}

void SpaceAnalysisInfo::sendResultAnalyze(uint64_t capacity, uint64_t used, bool result, const std::string& msg,
                                          uint64_t tm) {
  endTime = tm;
  // Without a stored disk or volume the keys are still sent, with empty text. For a start of 1000
  // and an end of 1090 the time used is 90 seconds. The key strings are part of the record, so
  // changing their spelling changes what the receiver has to look for.
  const std::string attribute = ReportAttribute()
                                    .set("disk", disk.value_or(""))
                                    .set("volume", volume.value_or(""))
                                    .set("capactiy_of_volume", std::to_string(capacity))
                                    .set("used", std::to_string(used))
                                    .set("result", result ? "success" : "cancel")
                                    .set("is_ssd", "unknown")
                                    .set("error_message", msg)
                                    .set("time_used", ReportAttribute::timeUsed(startTime, endTime))
                                    .text();
  TwkInfoLog::sendAliyunLog(kPage, "Result_Analyze", attribute, "");
}

void SpaceAnalysisInfo::sendClickAccessLocation(const std::string& type) {
  TwkInfoLog::sendAliyunLog(kPage, "Click_AccessLocation", ReportAttribute().set("type", type).text(), "");
}
