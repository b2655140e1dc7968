// DeviceInfo: the machine's model identifier, the kernel parameter
// "hw.model" (asked of the simulated Mac's sysctl on this machine). An empty
// text when it cannot be had or is not UTF-8.
//
// Threads: any thread (blocks while the tool runs).
#pragma once

#include <QString>

class DeviceInfo {
 public:
  static QString getDeviceCode();
};
