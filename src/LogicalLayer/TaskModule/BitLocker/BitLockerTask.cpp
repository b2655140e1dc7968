#include "LogicalLayer/TaskModule/BitLocker/BitLockerTask.h"

#include "FuncLayer/LibDevMan/TwkNfsService.h"
#include "FuncLayer/Log/OcLog.h"

BitLockerTask::BitLockerTask(bitlocker::BitLockerOperation::Environment facade, std::shared_ptr<TwkNfsService> nfs)
    : m_bitLocker(std::move(facade)), m_nfs(std::move(nfs)) {
  // The failure step names the write the disk did not take.
  m_bitLocker.setFailureReason([this](const std::string& systemWords) { SetFailureReason(systemWords); });
}

bool BitLockerTask::AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) {
  const std::string text = value.optionalText().value_or("");
  switch (key) {
    case 0:
      m_strVolume = text;
      m_bitLocker.setVolume(text);
      break;
    case 1:
      m_strPassword = text;
      m_bitLocker.setPassword(text);
      break;
    case 2:
      m_strRecoveryPassword = text;
      m_bitLocker.setRecoveryPassword(text);
      break;
    case 3:
      m_strBekFile = text;
      m_bitLocker.setBekFile(text);
      break;
    case 4:
      m_bitLocker.checkPassword(errCode);
      break;
    case 5:
      m_bitLocker.checkRecoveryPassword(errCode);
      break;
    default:
      break;
  }
  return true;
}

bool BitLockerTask::TaskFunc() {
  if (m_strVolume.empty()) {
    OcLog::Error("BitLockerTask: no volume");
    return false;
  }
  m_bitLocker.setVolume(m_strVolume);
  m_bitLocker.setPassword(m_strPassword);
  m_bitLocker.setRecoveryPassword(m_strRecoveryPassword);
  m_bitLocker.setBekFile(m_strBekFile);
  const auto nfs = m_nfs ? m_nfs : TwkNfsService::sharedInstance();
  const std::string identifier = m_strVolume.size() > 5 ? m_strVolume.substr(5) : std::string();
  if (nfs->getNfsVolumeStatus(identifier) != -1) {
    const int64_t code = nfs->unmountNfsVolume(identifier);
    if (code != 0) {
      m_progress->SetAbsoluteValue(TASK_PROGRESSTYPE_ABSOLUTE, int(code), bitlocker::BitLockerOperation::kStepFinal);
      return false;
    }
  }
  m_bitLocker.decrypt(m_progress.get());
  return true;
}

void BitLockerTask::Stop() { m_bitLocker.stop(); }

std::shared_ptr<ParameterTask> BitLockerTaskMaker::makeBitLocker() { return std::make_shared<BitLockerTask>(); }
