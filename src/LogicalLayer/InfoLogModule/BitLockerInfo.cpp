#include "LogicalLayer/InfoLogModule/BitLockerInfo.h"

#include "LogicalLayer/InfoLogModule/ReportAttribute.h"
#include "LogicalLayer/InfoLogModule/TwkInfoLog.h"

namespace {

constexpr const char* kPage = "BitLocker";

void send(const char* activity, const std::string& attribute) {
  TwkInfoLog::sendAliyunLog(kPage, activity, attribute, "");
}

void sendVolume(const char* activity, const std::string& volume) {
  send(activity, ReportAttribute().set("volume", volume).text());
}

void sendLockResult(const char* activity, const std::string& volume, bool success, const std::string& filesystem,
                    const std::string& nfs, const std::string& msg) {
  send(activity, ReportAttribute()
                     .set("result", success ? "success" : "fail")
                     .set("volume", volume)
                     .set("file_system", filesystem)
                     .set("nfs", nfs)
                     .set("msg", msg)
                     .text());
}

}  // namespace

void BitLockerInfo::setVolume(const std::string& volume) {
  std::lock_guard lock(m_);
  volume_ = volume;
}

void BitLockerInfo::addPasswordRetryTimes() {
  std::lock_guard lock(m_);
  ++passwordRetryTimes_;
}

void BitLockerInfo::addRecoveryKeyRetryTimes() {
  std::lock_guard lock(m_);
  ++recoveryKeyRetryTimes_;
}

void BitLockerInfo::sendCheckPasswordErrorInfo() {
  send("Info_PasswordError", ReportAttribute().setNumber("retry_times", passwordRetryTimes()).text());
}

void BitLockerInfo::sendCheckRecoveryKeyErrorInfo() {
  send("Info_RecoveryKeyError", ReportAttribute().setNumber("retry_times", recoveryKeyRetryTimes()).text());
}

void BitLockerInfo::sendConfirmTurnOnInfo(uint64_t startTime) {
  {
    std::lock_guard lock(m_);
    startTime_ = startTime;
  }
  send("Click_ConfirmTurnOff", "");
}

void BitLockerInfo::sendResultInfo(uint64_t endTime, bool success, const std::string& error) {
  std::string attribute;
  {
    std::lock_guard lock(m_);
    endTime_ = endTime;
    attribute = ReportAttribute()
                    .set("volume", volume_)
                    .setOutcome(success, error, startTime_, endTime_)
                    .text();
  }
  send("Result_TurnOffBitLocker", attribute);
}

std::string BitLockerInfo::volume() const {
  std::lock_guard lock(m_);
  return volume_;
}

int32_t BitLockerInfo::passwordRetryTimes() const {
  std::lock_guard lock(m_);
  return passwordRetryTimes_;
}

int32_t BitLockerInfo::recoveryKeyRetryTimes() const {
  std::lock_guard lock(m_);
  return recoveryKeyRetryTimes_;
}

void BitLockerInfo::sendClickTurnOnButtonInfo(const std::string& volume) {
  sendVolume("Click_DecryptBitLockerDisk", volume);
}
void BitLockerInfo::sendPopPasswordWindInfo() { send("Info_AppearPasswordRequired", ""); }
void BitLockerInfo::sendPopRecoveryKeyWindInfo() { send("Info_AppearRecoveryKeyRequired", ""); }

void BitLockerInfo::sendClickSwitchPowerOffInfo(bool on) {
  send("Click_SwitchPowerOff", ReportAttribute().set("switcher", on ? "on" : "off").text());
}

void BitLockerInfo::sendClickUnlock(const std::string& volume) { sendVolume("Click_Unlock", volume); }
void BitLockerInfo::sendClickLock(const std::string& volume) { sendVolume("Click_Lock", volume); }

void BitLockerInfo::sendResultUnlock(const std::string& volume, bool success, const std::string& filesystem,
                                     const std::string& nfs, const std::string& msg) {
  sendLockResult("Result_Unlock", volume, success, filesystem, nfs, msg);
}

void BitLockerInfo::sendResultLock(const std::string& volume, bool success, const std::string& filesystem,
                                   const std::string& nfs, const std::string& msg) {
  sendLockResult("Result_Lock", volume, success, filesystem, nfs, msg);
}
