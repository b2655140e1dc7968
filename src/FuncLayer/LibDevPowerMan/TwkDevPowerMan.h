// TwkDevPowerMan: whether a device is stable enough to take a system clone,
// that is, the registry lists it as a writable medium. When it does not, the
// USB devices' available bus power goes to the logs, to show why.
//
// No state: every call asks the registry afresh. Any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FuncLayer/LibDevPowerMan/TwkDevRegistry.h"

class TwkDevPowerMan {
 public:
  // `registry` is not owned and must outlive the object.
  explicit TwkDevPowerMan(TwkDevRegistry& registry = TwkDevRegistry::machine());
  static TwkDevPowerMan& sharedInstance();

  // `name` with or without "/dev/".
  bool checkDeviceStability(const std::string& name);
  // BSD name -> the same name, for every writable medium; nullopt when the
  // registry cannot be asked.
  std::optional<std::map<std::string, std::string>> getDevFromDevBus();
  // The names of the USB devices whose power query failed.
  std::vector<std::string> getPowerNotAvaliableHub();

 private:
  void logUsbDevice(const TwkUsbDevice& device, std::vector<std::string>& failed);

  TwkDevRegistry& registry_;
};
