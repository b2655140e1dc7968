#include "FuncLayer/LibBitLocker/BitLockerControl.h"

#include <stdexcept>

#include "FuncLayer/LibBitLocker/BitLockerManager.h"
#include "FuncLayer/LibBitLocker/BitLockerOperation.h"
#include "FuncLayer/Log/OcLog.h"
#include "FuncLayer/Task/CTaskProgress.h"
#include "Platform/DeviceNodes.h"
#include "Platform/SystemLog.h"

namespace bitlocker {

namespace {
void logError(const char* what) { OcLog::Error(std::string("BitLockerControl  ") + what); }
}  // namespace

BitLockerControl::BitLockerControl(const vc::DeviceNodes* nodes) : nodes_(nodes) {}

BitLockerControl::~BitLockerControl() { clear(); }

bool BitLockerControl::setVolume(const std::string& path) {
  if (path.empty()) {
    logError("BitLocker Turn off Start Error!volume is nil!");
    return false;
  }
  if (path == path_ && isOpened()) return true;
  closeVolume();
  path_ = path;
  return openVolume();
}

bool BitLockerControl::setPassword(const std::string& text) {
  if (text.empty()) return false;
  password_ = text;
  return true;
}

bool BitLockerControl::setRecoveryPassword(const std::string& text) {
  if (text.empty()) return false;
  recovery_ = text;
  return true;
}

bool BitLockerControl::setBEK(const std::string& path) {
  if (path.empty()) return false;
  bek_ = path;
  return true;
}

bool BitLockerControl::setProcess(CTaskProgress* progress) {
  if (!progress) {
    logError("BitLocker Turn off Start Error!CTaskProgress is nil!");
    return false;
  }
  task_ = progress;
  return true;
}

bool BitLockerControl::openVolume() {
  if (!device_.open(path_, nodes_)) {
    logError("BitLocker Turn off Start Error!Open volume failed!");
    return false;
  }
  engine_ = std::make_unique<BitLockerManager>();
  try {
    engine_->SetVolume(device_.descriptor(), device_.offset(), device_.length());
  } catch (const std::exception& e) {
    logError((std::string("BitLocker Turn off Start Error!SetVolume failed! ") + e.what()).c_str());
    return false;
  }
  return true;
}

void BitLockerControl::closeVolume() {
  engine_.reset();
  device_.close();
  path_.clear();
}

void BitLockerControl::clear() {
  progress_ = 0.0f;
  password_.clear();
  recovery_.clear();
  bek_.clear();
  closeVolume();
  task_ = nullptr;
}

void BitLockerControl::report(int value, unsigned code) {
  if (task_) task_->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, value, code);
}

bool BitLockerControl::resumeReturnToFileSystem() { return engine_ && engine_->ResumeConvert2Normal(); }

bool BitLockerControl::parseBitLocker() {
  if (!engine_) return false;
  bool ok = engine_->ParserBitLocker();
  if (!ok) ok = checkPassword();
  if (!ok) ok = checkRecoveryPassword();
  if (!ok) ok = checkBEK();
  report(2, BitLockerOperation::kStepRunning);
  if (ok && !engine_->ParserBitLocker()) {
    // The key is right but the volume cannot be converted as it stands.
    OcLog::Error(std::string("BitLockerControl  parseBitLocker: ") + describe(engine_->LastError()));
    report(int(-BitLockerOperation::kUnknown), BitLockerOperation::kStepFinal);
    return false;
  }
  if (ok) {
    OcLog::Info("BitLockerControl  parseBitLocker Pass");
    return true;
  }
  OcLog::Info("BitLockerControl  Password || RecoveryKey Error Or no support protector!");
  report(int(-BitLockerOperation::kIncorrectPassword), BitLockerOperation::kStepFinal);
  return false;
}

bool BitLockerControl::checkPassword() { return engine_ && CheckProtectorKey(*engine_, password_, PROTECTOR_PASSWORD); }

bool BitLockerControl::checkRecoveryPassword() {
  return engine_ && CheckProtectorKey(*engine_, recovery_, PROTECTOR_RECOVERY_PASSWORD);
}

bool BitLockerControl::checkBEK() {
  if (!engine_ || bek_.empty()) return false;
  engine_->SetProcessProtectorKeyFromBEK(bek_.c_str());
  return engine_->ParserBitLocker();
}

bool BitLockerControl::decryption(bool* reported) {
  *reported = false;
  OcLog::Info("BitLockerControl  start! LockVolume");
  engine_->LockVolume();
  report(4, BitLockerOperation::kStepRunning);
  const int status = engine_->GetBitLockerStatus();
  bool passRan = false;
  if (status == BitLockerManager::kStatusBitLocker || status == BitLockerManager::kStatusPausedDecrypting) {
    engine_->Decryption(progressCallback, this);
    passRan = true;
  } else if (status == BitLockerManager::kStatusPausedEncrypting) {
    engine_->CancelEncryption();
    engine_->Decryption(progressCallback, this);
    passRan = true;
  }
  if (abort_) {
    // Only now, with the pass ended and its progress journaled, may the
    // interface hear that the run stopped and let another one at the volume.
    OcLog::Info("BitLockerControl  Abort!");
    report(int(-BitLockerOperation::kAborted), BitLockerOperation::kStepFinal);
    *reported = true;
    return false;
  }
  // A pass that failed leaves BitLocker in place: the volume is whole, but
  // nothing may claim the turn-off succeeded.
  if (passRan && engine_->LastConversionEnd() != BitLockerManager::ConversionEnd::Finished) {
    OcLog::Error(std::string("BitLockerControl  Decryption failed: ") + describe(engine_->LastError()));
    report(int(-BitLockerOperation::kUnknown), BitLockerOperation::kStepFinal);
    *reported = true;
    return false;
  }
  report(92, BitLockerOperation::kStepRunning);
  OcLog::Info("BitLockerControl  Convert2Normal");
  if (engine_->GetBitLockerStatus() == BitLockerManager::kStatusPlain) {
    engine_->Convert2Normal();
    if (engine_->LastConversionEnd() != BitLockerManager::ConversionEnd::Finished) {
      OcLog::Error(std::string("BitLockerControl  Convert2Normal failed: ") + describe(engine_->LastError()));
      report(int(-BitLockerOperation::kUnknown), BitLockerOperation::kStepFinal);
      *reported = true;
      return false;
    }
  }
  report(95, BitLockerOperation::kStepRunning);
  engine_->UnlockVolumeAndRefresh();
  OcLog::Info("BitLockerControl  end!");
  return true;
}

bool BitLockerControl::progressCallback(unsigned long long current, unsigned long long total, void* context) {
  auto* run = static_cast<BitLockerControl*>(context);
  if (!run) {
    OcLog::Error("BitLockerControl  BitLockerControl Is nil!");
    return false;
  }
  if (!run->engine_) {
    OcLog::Error("BitLockerControl  bitlockerMgr Is nil!");
    return false;
  }
  const int status = run->engine_->GetBitLockerStatus();
  const bool known = status == BitLockerManager::kStatusPlain || status == BitLockerManager::kStatusBitLocker ||
                     status == BitLockerManager::kStatusPausedEncrypting ||
                     status == BitLockerManager::kStatusPausedDecrypting;
  if (!known || total == 0) throw std::runtime_error("impossible");
  const float percent = float(current) / float(total) * 100.0f;
  const float value = float(double(percent) * 0.8 + 10.0);
  run->progress_ = value;
  vc::SystemLog::write("Turn off: total:" + std::to_string(total) + " current:" + std::to_string(current));
  run->report(int(value), BitLockerOperation::kStepRunning);
  return !run->abort_;
}

}  // namespace bitlocker
