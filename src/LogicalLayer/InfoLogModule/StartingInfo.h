// StartingInfo: usage reports of the start-up inventory (page "Starting").
// Same contract as HomeInfo.
#pragma once

#include <string>
#include <vector>

#include "LogicalLayer/UIDiskEntry.h"

class StartingInfo {
 public:
  // Sends nothing: the start report goes through TwkInfoLog directly.
  static void sendInfoStart(const std::string& version, const std::string& vsNum, const std::string& os,
                            bool isPortable);
  // Every disk with its volumes. A volume without a file-system name gets
  // "Unknown" in the report and in its own record, which keeps it.
  static void sendInfoDisk(std::vector<UIDiskEntry>& disks);
  static void sendInfoDevice(const std::string& model, const std::string& cpu, const std::string& gpu,
                             const std::string& ram);
  static void sendInfoExtentionStatus(bool sipDisabled, bool extentionAllowed);
};
