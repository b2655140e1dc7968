// TwkDevRegistry: the device registry the stability check asks: which media
// are writable, and how much bus power each USB device has available.
//
// The default answers from the simulated machine's records: the media are the
// disks and partitions the disk tool lists, writable as their disk is; the
// machine records no USB bus power, so it lists no USB devices. Tests install
// their own registry. Queries may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TwkUsbDevice {
  std::optional<std::string> name;        // nullopt: the name could not be read (nameError says why)
  int32_t nameError = 0;
  std::optional<int32_t> powerAvailable;  // nullopt: the power query failed (powerError says why)
  int32_t powerError = 0;
};

class TwkDevRegistry {
 public:
  virtual ~TwkDevRegistry() = default;
  // BSD names of the writable media; nullopt when the registry cannot be
  // asked, with the reason in `error`.
  virtual std::optional<std::vector<std::string>> writableMedia(int32_t& error);
  // The USB devices in registry order; nullopt when the registry cannot be
  // asked, with the reason in `error`.
  virtual std::optional<std::vector<TwkUsbDevice>> usbDevices(int32_t& error);

  static TwkDevRegistry& machine();
};
