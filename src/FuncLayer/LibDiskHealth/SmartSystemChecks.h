// SmartSystemChecks: what the machine allows the SMART driver: the boot
// policy for kernel extensions on Apple processors, and the small checks
// around it (system volume group, console user, processor, T2 chip).
//
// The boot-policy, processor and T2 answers are read once per instance and
// kept (a policy change shows after a restart); shared() serves the class
// operations of DiskHealthCore. Tools run with argv and their output is
// read through a pipe. Threads: any; the first caller computes an answer
// while later callers wait for it.
#pragma once

#include <mutex>
#include <optional>
#include <string>

class SmartSystemChecks {
 public:
  static SmartSystemChecks& shared();

  // YES when the system lets the driver run: always on other processors.
  bool checkSIPStatus(const std::string& systemVolume);
  // YES when the boot policy's "smb2" line ends in 1 (first answer kept).
  bool Check_m1_kext_enabled(const std::string& systemVolume);
  // The volume group that holds the System volume of the container named in
  // `systemVolume` (disk3s1s1 lies in disk3), or nullopt.
  static std::optional<std::string> GetOSGroupUUID(const std::string& systemVolume);
  // The user this process runs as, when someone is at the console.
  static std::optional<std::string> GetCurrentUserName();
  bool has_m1_chip();
  bool has_t2_chip();

  // The answer of a boot-policy listing: YES when the first line holding
  // "smb2" and a ':' has 1 after its last ':'.
  static bool kextsAllowedIn(const std::string& policy);

 private:
  std::once_flag kextOnce_, m1Once_, t2Once_;
  bool kextsAllowed_ = false, m1_ = false, t2_ = false;
};
