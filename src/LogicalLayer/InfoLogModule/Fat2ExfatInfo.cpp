/*
 * Keeps the volume and times of one conversion and sends a confirmation report followed by a
 * result report. setTaskVolume has to run first, since both reports take the volume from the
 * field, and sendResultConfirmConvert stores the start from which sendResultInfo works out the
 * time used. The static clicks take their values as arguments and need no instance.
 */
#include "LogicalLayer/InfoLogModule/Fat2ExfatInfo.h"

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

namespace {

constexpr const char* kPage = "ConvertToExFAT";

void send(const char* activity, const std::string& attribute) {
  TwkInfoLog::sendAliyunLog(kPage, activity, attribute, "");
}

}  // namespace

void Fat2ExfatInfo::setTaskVolume(const std::string& volume) {
  std::lock_guard lock(m_);
  volume_ = volume;
}

void Fat2ExfatInfo::sendResultConfirmConvert(uint64_t startTime) {
  std::string attribute;
  {
    std::lock_guard lock(m_);
    startTime_ = startTime;
    // The stored volume goes under the key "confirm" here but under "volume" in the result report.
    attribute = ReportAttribute().set("confirm", volume_).text();
  }
  send("Result_ConfirmConvert", attribute);
}

// The activity's blank after the underscore is the report's own name.
void Fat2ExfatInfo::sendResultInfo(uint64_t endTime, bool success, const std::string& error) {
  std::string attribute;
  {
    std::lock_guard lock(m_);
    endTime_ = endTime;
    // Start 200 and end 260 give "60"; without the confirmation call startTime_ is still 0 and the
    // same end gives "260".
    attribute = ReportAttribute()
                    .set("volume", volume_)
                    .setOutcome(success, error, startTime_, endTime_)
                    .text();
  }
  send("Result_ ConvertToFAT", attribute);
}

std::string Fat2ExfatInfo::volume() const {
  std::lock_guard lock(m_);
  return volume_;
}

void Fat2ExfatInfo::sendClickConvertToExFAT(const std::string& volume) {
  send("Click_ConvertToExFAT", ReportAttribute().set("volume", volume).text());
}

void Fat2ExfatInfo::sendClickSwitchPowerOffInfo(bool on) {
  send("Click_SwitchPowerOff", ReportAttribute().set("switcher", on ? "on" : "off").text());
}
