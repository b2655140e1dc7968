/*
 * Checks how a device's stability is judged from the list of writable media, and what the USB walk
 * that follows a miss leaves in the logs. The first test lets the checker ask a simulated machine;
 * the others hand it a scripted registry whose answers and error code the test sets. Each test
 * sets up its log capture before it builds the checker, then compares return values, the system
 * log and the daily log.
 */
#include "FuncLayer/LibDevPowerMan/TwkDevPowerMan.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FuncLayer/Log/OcLog.h"
#include "Platform/SystemLog.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The daily log of one test, in a folder of its own.
class DailyLog {
 public:
  DailyLog() { OcLog::InitLog(dir_ / "QMXlog.txt"); }
  // Reads whichever file the folder holds, not a fixed name, and gives an empty text when there is
  // none.
  std::string text() const {
    for (const auto& entry : fs::directory_iterator(dir_.path())) return vctest::readFile(entry.path().string());
    return {};
  }

 private:
  vctest::TempDir dir_;
};

class ScriptedRegistry : public TwkDevRegistry {
 public:
  std::optional<std::vector<std::string>> media;
  std::optional<std::vector<TwkUsbDevice>> usb = std::vector<TwkUsbDevice>{};
  // Handed out by both calls, also when the list itself is present.
  int32_t error = 0;

  std::optional<std::vector<std::string>> writableMedia(int32_t& e) override {
    e = error;
    return media;
  }
  std::optional<std::vector<TwkUsbDevice>> usbDevices(int32_t& e) override {
    e = error;
    return usb;
  }
};

TEST(TwkDevPowerManTest, WritableMediaOfTheMachineAreStable) {
  vctest::MacsimMachine machine;
  auto m = machine.machine();
  for (auto& disk : m["disks"]) {
    if (disk["id"] == "disk3") disk["writable"] = false;
  }
  machine.writeMachine(m);
  DailyLog daily;
  vc::SystemLog::Capture log;
  TwkDevPowerMan man;
  EXPECT_TRUE(man.checkDeviceStability("disk2"));
  EXPECT_TRUE(man.checkDeviceStability("/dev/disk2"));
  EXPECT_TRUE(man.checkDeviceStability("disk2s3"));
  // The closing line of the USB walk is missing so far: a medium that is found needs no walk.
  EXPECT_EQ(daily.text().find("No More USB device found."), std::string::npos);

  EXPECT_FALSE(man.checkDeviceStability("disk3")) << "read-only";
  EXPECT_FALSE(man.checkDeviceStability("/dev/disk3s1"));
  EXPECT_FALSE(man.checkDeviceStability("disk9")) << "gone";
  EXPECT_NE(daily.text().find("No More USB device found."), std::string::npos);
  EXPECT_TRUE(log.lines().empty()) << "the machine records no USB devices";
}

TEST(TwkDevPowerManTest, TheUsbWalkLogsEveryDeviceAndListsThoseWithoutPowerFigures) {
  ScriptedRegistry registry;
  registry.media = std::vector<std::string>{"disk4", "disk4s1"};
  // The first device has no name, only the code 5; Hub A has a name but no power figure, with
  // 0x2c0 as the reason; Stick B has both.
  registry.usb = std::vector<TwkUsbDevice>{
      {std::nullopt, 5, std::nullopt, 0},
      {"Hub A", 0, std::nullopt, 0x2c0},
      {"Stick B", 0, 500, 0},
  };
  DailyLog daily;
  vc::SystemLog::Capture log;
  TwkDevPowerMan man(registry);
  EXPECT_EQ(man.getDevFromDevBus(),
            (std::map<std::string, std::string>{{"disk4", "disk4"}, {"disk4s1", "disk4s1"}}));
  EXPECT_TRUE(man.checkDeviceStability("/dev/disk4s1"));
  EXPECT_TRUE(log.lines().empty());

  EXPECT_FALSE(man.checkDeviceStability("disk5"));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Failed to get device name: 5", "Device Name: Hub A",
                                                   "Device: Hub A, Failed to get power information. Error: 2c0",
                                                   "Device Name: Stick B", "Device: Stick B , Power available: 500"}));
  // The device without a name has no power figure either, yet it is not listed.
  EXPECT_EQ(man.getPowerNotAvaliableHub(), std::vector<std::string>{"Hub A"});
  const std::string text = daily.text();
  EXPECT_LT(text.find("Device: Hub A, Failed"), text.find("Device: Stick B , Power available: 500"));
  EXPECT_LT(text.find("Power available: 500"), text.find("No More USB device found."));
}

TEST(TwkDevPowerManTest, ARegistryThatCannotBeAskedGivesNo) {
  ScriptedRegistry registry;
  registry.media = std::nullopt;
  registry.usb = std::nullopt;
  // The same 32 bits appear in two forms below: signed decimal in one line, e00002bc as unsigned
  // hexadecimal in the other.
  registry.error = -536870212;
  DailyLog daily;
  vc::SystemLog::Capture log;
  TwkDevPowerMan man(registry);
  EXPECT_EQ(man.getDevFromDevBus(), std::nullopt);
  EXPECT_FALSE(man.checkDeviceStability("disk4"));
  EXPECT_TRUE(man.getPowerNotAvaliableHub().empty());
  EXPECT_TRUE(log.contains("IOServiceGetMatchingServices returned -536870212"));
  const std::string text = daily.text();
  EXPECT_NE(text.find("[error] IOServiceGetMatchingServices returned -536870212"), std::string::npos) << text;
  EXPECT_NE(text.find("[error] Failed to get matching services. Error: e00002bc"), std::string::npos) << text;
  EXPECT_EQ(text.find("No More USB device found."), std::string::npos);
}

}  // namespace
