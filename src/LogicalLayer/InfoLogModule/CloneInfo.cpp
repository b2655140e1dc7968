/*
 * Remembers the choices of one clone task as they are made and turns them into reports. The
 * selection calls and setClone_mode fill the fields, sendClickStartCloneInfo then sends them
 * together, and sendResultInfo repeats the disks and adds the outcome. The start call has to come
 * before the result call, because the time used is worked out from the stored start. The static
 * click reports touch no stored field.
 */
#include "LogicalLayer/InfoLogModule/CloneInfo.h"

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

namespace {

constexpr const char* kPage = "Clone";

void send(const char* activity, const std::string& attribute) {
  TwkInfoLog::sendAliyunLog(kPage, activity, attribute, "");
}

}  // namespace

void CloneInfo::sendClickSelectSourceDiskInfo(const std::string& disk, bool isSystem) {
  {
    std::lock_guard lock(m_);
    source_ = disk;
    isSystem_ = isSystem;
  }
  // Built from the arguments rather than the fields, so it needs no lock and a concurrent
  // selection cannot alter it.
  send("Click_SelectSourceDisk",
       ReportAttribute().set("disk", disk).set("is_system", ReportAttribute::trueFalse(isSystem)).text());
}

void CloneInfo::sendClickSelectTargetDiskInfo(const std::string& disk) {
  {
    std::lock_guard lock(m_);
    target_ = disk;
  }
  send("Click_SelectTargetDisk", ReportAttribute().set("disk", disk).text());
}

// Sends nothing itself: the mode goes out with the next start report.
void CloneInfo::setClone_mode(const std::string& mode) {
  std::lock_guard lock(m_);
  mode_ = mode;
}

void CloneInfo::sendClickStartCloneInfo(uint64_t startTime) {
  std::string attribute;
  {
    std::lock_guard lock(m_);
    startTime_ = startTime;
    // std::mutex is not recursive, so the fields are read directly; calling a getter such as
    // clone_mode() here would lock m_ twice.
    attribute = ReportAttribute()
                    .set("source_disk", source_)
                    .set("target_disk", target_)
                    .set("source_is_sys", ReportAttribute::trueFalse(isSystem_))
                    .set("clone_mode", mode_)
                    .text();
  }
  send("Click_StartClone", attribute);
}

void CloneInfo::sendResultInfo(uint64_t endTime, bool success, const std::string& error) {
  std::string attribute;
  {
    std::lock_guard lock(m_);
    endTime_ = endTime;
    // Start 1000 and end 1090 give a "time_used" of "90"; with no start stored, startTime_ is 0
    // and it would read "1090".
    attribute = ReportAttribute()
                    .set("source_disk", source_)
                    .set("target_disk", target_)
                    .setOutcome(success, error, startTime_, endTime_)
                    .text();
  }
  send("Result_Clone", attribute);
}

std::string CloneInfo::click_SelectSourceDisk() const {
  std::lock_guard lock(m_);
  return source_;
}

bool CloneInfo::isSystem() const {
  std::lock_guard lock(m_);
  return isSystem_;
}

std::string CloneInfo::click_SelectTargetDisk() const {
  std::lock_guard lock(m_);
  return target_;
}

std::string CloneInfo::clone_mode() const {
  std::lock_guard lock(m_);
  return mode_;
}

uint64_t CloneInfo::startTime() const {
  std::lock_guard lock(m_);
  return startTime_;
}

uint64_t CloneInfo::endTime() const {
  std::lock_guard lock(m_);
  return endTime_;
}

void CloneInfo::sendClickCloneButtonInfo(const std::string& disk) {
  send("Click_CloneButton", ReportAttribute().set("disk", disk).text());
}

void CloneInfo::sendClickSwitchPowerOffInfo(bool on) {
  send("Click_SwitchPowerOff", ReportAttribute().set("switcher", on ? "on" : "off").text());
}
