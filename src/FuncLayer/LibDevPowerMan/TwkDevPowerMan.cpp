/*
 * Answers whether a device is among the registry's writable media, and logs USB power details when
 * it is not. checkDeviceStability strips the "/dev/" prefix, looks the name up in the table from
 * getDevFromDevBus and, on a miss, runs getPowerNotAvaliableHub for its log lines alone. A
 * registry that cannot be asked counts as a miss too.
 */
#include "FuncLayer/LibDevPowerMan/TwkDevPowerMan.h"

#include <cstdio>

#include "FuncLayer/Log/OcLog.h"
#include "Platform/SystemLog.h"

namespace {

std::string hex(int32_t code) {
  char text[16];
  // The cast shows a negative code as its 32-bit pattern, so -1 becomes "ffffffff"; eight digits
  // and the terminator fit in the buffer.
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(code));
  return text;
}

// Lines that both the system log and the daily log carry.
void logBoth(const std::string& line, void (*daily)(std::string_view)) {
  vc::SystemLog::write(line);
  daily(line);
}

std::string withoutDevPrefix(std::string name) {
  if (name.rfind("/dev/", 0) != 0) return name;
  // Once the name starts with the prefix, every "/dev/" in it goes: "/dev/disk4s1" becomes
  // "disk4s1". A name without the prefix in front is returned unchanged.
  for (size_t at = name.find("/dev/"); at != std::string::npos; at = name.find("/dev/")) name.erase(at, 5);
  return name;
}

}  // namespace

TwkDevPowerMan::TwkDevPowerMan(TwkDevRegistry& registry) : registry_(registry) {}

TwkDevPowerMan& TwkDevPowerMan::sharedInstance() {
  static TwkDevPowerMan man;
  return man;
}

bool TwkDevPowerMan::checkDeviceStability(const std::string& name) {
  const std::string bsdName = withoutDevPrefix(name);
  const auto media = getDevFromDevBus();
  if (media && media->count(bsdName)) return true;
  getPowerNotAvaliableHub();
  return false;
}

std::optional<std::map<std::string, std::string>> TwkDevPowerMan::getDevFromDevBus() {
  int32_t error = 0;
  const auto names = registry_.writableMedia(error);
  if (!names) {
    logBoth("IOServiceGetMatchingServices returned " + std::to_string(error), OcLog::Error);
    return std::nullopt;
  }
  std::map<std::string, std::string> table;
  // A name listed twice is kept once, as emplace ignores a key that is already there.
  for (const std::string& n : *names) table.emplace(n, n);
  return table;
}

std::vector<std::string> TwkDevPowerMan::getPowerNotAvaliableHub() {
  std::vector<std::string> failed;
  int32_t error = 0;
  const auto devices = registry_.usbDevices(error);
  if (!devices) {
    OcLog::Error("Failed to get matching services. Error: " + hex(error));
    return failed;
  }
  for (const TwkUsbDevice& device : *devices) logUsbDevice(device, failed);
  OcLog::Info("No More USB device found.");
  return failed;
}

void TwkDevPowerMan::logUsbDevice(const TwkUsbDevice& device, std::vector<std::string>& failed) {
  // Without a name there is nothing to report to the caller, so such a device is logged but left
  // out of `failed`.
  if (!device.name) {
    vc::SystemLog::write("Failed to get device name: " + std::to_string(device.nameError));
    return;
  }
  const std::string& name = *device.name;
  vc::SystemLog::write("Device Name: " + name);
  if (!device.powerAvailable) {
    logBoth("Device: " + name + ", Failed to get power information. Error: " + hex(device.powerError), OcLog::Info);
    failed.push_back(name);
    return;
  }
  logBoth("Device: " + name + " , Power available: " + std::to_string(*device.powerAvailable), OcLog::Info);
}
