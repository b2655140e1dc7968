// NTFSInfo: usage reports of NTFS writing (page "NTFSWriting") and of the
// extension prompts (page "Install Extentions"). Same contract as HomeInfo.
//
// The two prompt counters live as long as the process and only rise; each
// call adds one first and reports the new count (the first report says 1).
#pragma once

#include <string>

class NTFSInfo {
 public:
  static void sendReferDisableSIP();
  static void sendReferAllowExtention();
  static void sendClickLearnMore(const std::string& link);
  static void sendClickEnableNTFSWriting(const std::string& volume);
  static void sendClickDisableNTFSWriting(const std::string& volume);
  // "error" is empty on success whatever `error` holds.
  static void sendResultEnableNTFSWriting(const std::string& volume, bool success, const std::string& error);
  static void sendResultDisableNTFSWriting(const std::string& volume, bool success, const std::string& error);
};
