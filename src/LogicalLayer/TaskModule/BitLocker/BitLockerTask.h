// BitLockerTask: task type 6. While its parameters arrive it checks a
// password or recovery password against the volume; when it runs it turns
// BitLocker off on that volume (decryption in place) through the facade,
// after taking the volume off the NTFS write service when that serves it.
//
// Parameters 11 to 16 arrive as keys 0 to 5: the device path, the password,
// the recovery password, the startup-key file, then the password check (4)
// or the recovery-password check (5), which leave the facade's code in
// *errCode. Reports: the facade's progress at step code 0x3003, ending with
// 100 or a negated code; the service's unmount code when it refuses. A
// turn-off whose write the disk did not take has the system's words as its
// FailureReason, set before that last report.
//
// Threads: parameters on the caller's thread before the start; TaskFunc on
// the task's own thread; Stop from any thread asks the running pass to stop
// (it records how far it got, so a later turn-off goes on from there).
#pragma once

#include <memory>
#include <string>

#include "FuncLayer/LibBitLocker/BitLockerOperation.h"
#include "LogicalLayer/TaskModule/ParameterTask.h"
#include "LogicalLayer/TaskModule/TaskEngines.h"

class TwkNfsService;

class BitLockerTask : public ParameterTask {
 public:
  // `nfs` null: the process's service, taken when the run starts.
  explicit BitLockerTask(bitlocker::BitLockerOperation::Environment facade = {},
                         std::shared_ptr<TwkNfsService> nfs = nullptr);

  bool AddParameters(int32_t key, const TaskParam& value, int64_t* errCode) override;
  bool TaskFunc() override;
  void Stop() override;

  bitlocker::BitLockerOperation& facade() { return m_bitLocker; }

 private:
  std::string m_strVolume, m_strPassword, m_strRecoveryPassword, m_strBekFile;
  bitlocker::BitLockerOperation m_bitLocker;
  std::shared_ptr<TwkNfsService> m_nfs;
};

// The built-in maker of type 6.
class BitLockerTaskMaker : public BitLockerTaskFactory {
 public:
  std::shared_ptr<ParameterTask> makeBitLocker() override;
};
