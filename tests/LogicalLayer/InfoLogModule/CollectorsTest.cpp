/*
 * Checks the page, activity and attribute that the usage-report collectors produce. Each test
 * installs a ReportCapture first, calls collector functions, and then drains the recorded reports,
 * which waits for the sender's queue to empty. Static functions are checked one report at a time,
 * while collectors for long operations are objects whose earlier calls supply values that later
 * reports repeat. Attributes are mostly parsed and compared as JSON, so key order and spacing
 * matter only in the test that compares the raw text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "LogicalLayer/InfoLogModule/ReportCapture.h"
#include "LogicalLayer/InfoLogModule/BitLockerInfo.h"
#include "LogicalLayer/InfoLogModule/CloneInfo.h"
#include "LogicalLayer/InfoLogModule/Fat2ExfatInfo.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "LogicalLayer/InfoLogModule/InstallerCreatorInfo.h"
#include "LogicalLayer/InfoLogModule/NTFSInfo.h"
#include "LogicalLayer/InfoLogModule/SettingsInfo.h"
#include "LogicalLayer/InfoLogModule/SpaceAnalysisInfo.h"
#include "LogicalLayer/InfoLogModule/StartingInfo.h"
#include "LogicalLayer/InfoLogModule/UpdateInfo.h"

namespace {

using nlohmann::json;
using vctest::ReportCapture;

// One row: a call to make and the report it must produce. The call is wrapped in a function so
// that nothing is sent while the table is being built.
struct Case {
  std::function<void()> send;
  const char* page;
  const char* activity;
  json attribute;  // null: the attribute is the text below, unchanged
  const char* rawAttribute = "";
};

TEST(Collectors, ClassOperationsBuildTheirReports) {
  // A braced list of key and value pairs becomes a JSON object, and nullptr becomes JSON null,
  // which selects the raw text comparison. A row with nullptr and no fifth value therefore expects
  // an empty attribute.
  const Case cases[] = {
      {[] { HomeInfo::sendClickDiskItem("external disk"); }, "Home", "Click_DiskItem", nullptr, "external disk"},
      {[] { HomeInfo::sendClickTabClone(); }, "Home", "Click_TabClone", nullptr},
      {[] { HomeInfo::sendClickMenuItem("About"); }, "Home", "Click_MenuItem", {{"menu_item", "About"}}},
      {[] { HomeInfo::sendResultRemoteConfigInit(false, std::nullopt); }, "Home", "Result_RemoteConfig_Init",
       {{"result", "fail"}, {"error", "Unknown error"}}},
      {[] { HomeInfo::sendResultRemoteConfigFetch(true, "ok"); }, "Home", "Result_RemoteConfig_Fetch",
       {{"result", "sucess"}, {"error", "ok"}}},
      {[] { HomeInfo::sendResultMenuInfo("Result_MountVol", false, "OS system mount volume failed"); }, "Home",
       "Result_MountVol", {{"result", "fail"}, {"msg", "OS system mount volume failed"}}},
      {[] { HomeInfo::sendResultFormatInfo(true, "ExFAT", "", "3.25"); }, "Home", "Result_Format",
       {{"file_system", "ExFAT"}, {"result", "sucess"}, {"msg", ""}, {"time_used", "3.25"}}},
      {[] { HomeInfo::sendClickDiskHealth("disk2s1", "ready"); }, "Home", "Click_StartDiskHealth",
       {{"volume", "disk2s1"}, {"setup_status", "ready"}}},
      {[] { HomeInfo::sendInfo("DizaReri", "Click_X", "plain"); }, "DizaReri", "Click_X", nullptr, "plain"},
      {[] { SettingsInfo::sendClickSaveSettings(true, false, true); }, "Settings", "Click_SaveSettings",
       {{"startup_at_login", "true"}, {"show_menu_bar_icon", "false"}, {"check_updates", "true"}}},
      {[] { NTFSInfo::sendResultEnableNTFSWriting("disk2s3", true, "ignored"); }, "NTFSWriting",
       "Result_EnableNTFSWriting", {{"volume", "disk2s3"}, {"result", "true"}, {"error", ""}}},
      {[] { NTFSInfo::sendResultDisableNTFSWriting("disk2s3", false, "busy"); }, "NTFSWriting",
       "Result_DisableNTFSWriting", {{"volume", "disk2s3"}, {"result", "false"}, {"error", "busy"}}},
      {[] { UpdateInfo::sendResultCheckUpdate(true, "1.2", "1.3"); }, "Update", "Result_CheckUpdate",
       {{"found_new_version", "true"}, {"current_version", "1.2"}, {"new_version", "1.3"}}},
      {[] { StartingInfo::sendInfoDevice("Mac", "M2", "GPU", "16 GB"); }, "Starting", "Info_Device",
       {{"model", "Mac"}, {"CPU", "M2"}, {"GPU", "GPU"}, {"RAM", "16 GB"}}},
      {[] { CloneInfo::sendClickSwitchPowerOffInfo(true); }, "Clone", "Click_SwitchPowerOff", {{"switcher", "on"}}},
      {[] { BitLockerInfo::sendResultUnlock("/dev/disk4s1", true, "NTFS", "nfs", ""); }, "BitLocker",
       "Result_Unlock",
       {{"result", "success"}, {"volume", "/dev/disk4s1"}, {"file_system", "NTFS"}, {"nfs", "nfs"}, {"msg", ""}}},
      {[] { Fat2ExfatInfo::sendClickSwitchPowerOffInfo(false); }, "ConvertToExFAT", "Click_SwitchPowerOff",
       {{"switcher", "off"}}},
      {[] { InstallerCreatorInfo::sendClickSwitchPowerOff("On"); }, "InstallerCreator", "Click_SwitchPowerOff",
       {{"switcher", "On"}}},
      {[] {
         // The package is one byte over 1073741824, so its size is given in GB, while a disk size
         // of 0 stays in MB. The absent error text becomes "Unknown error" and the 95 becomes "95
         // (s)".
         InstallerCreatorInfo::sendResultInstallerCreate("a.pkg", 1073741825, "14.2", "disk5", 0, false,
                                                         std::nullopt, 95);
       },
       "InstallerCreator", "Result_InstallerCreate",
       {{"pkg", "a.pkg"}, {"pkg_size", "1.00 GB"}, {"version", "14.2"}, {"disk", "disk5"},
        {"disk_size", "0.00 MB"}, {"result", "Failed"}, {"error", "Unknown error"}, {"time_used", "95 (s)"}}},
  };
  // One capture serves every row. It is created after the table and before the first send, since
  // reports reach the recording sink only while it is installed.
  ReportCapture capture;
  for (const Case& c : cases) {
    c.send();
    // Drains the sink, so each row sees just its own report. A call that sends nothing or sends
    // twice fails here.
    const UsageReport report = capture.only();
    EXPECT_EQ(report.page, c.page);
    EXPECT_EQ(report.activity, c.activity);
    EXPECT_EQ(report.source, "");
    if (c.attribute.is_null()) {
      // The activity is added to the message because all rows share this line, and without it a
      // failure would not say which row it belongs to.
      EXPECT_EQ(report.attribute, c.rawAttribute) << c.activity;
    } else {
      // Both sides are parsed values, yet types still count: the text "95" and the number 95 would
      // differ.
      EXPECT_EQ(ReportCapture::attribute(report), c.attribute) << c.activity;
    }
  }
}

TEST(Collectors, AttributesAreIndentedJsonWithEscapedSlashes) {
  ReportCapture capture;
  CloneInfo::sendClickCloneButtonInfo("/dev/disk2");
  const UsageReport report = capture.only();
  // The exact text matters here: two-space indent, a line break around the member, and each slash
  // written as \/ in the output.
  EXPECT_EQ(report.attribute, "{\n  \"disk\": \"\\/dev\\/disk2\"\n}");
  // Escaping is only a matter of notation; parsing gives the plain path back.
  EXPECT_EQ(ReportCapture::attribute(report)["disk"], "/dev/disk2");
}

TEST(Collectors, SizeTexts) {
  // Exactly 1073741824 bytes still counts as MB: 1073741824 / 1048576 = 1024.00. GB begins one
  // byte later.
  EXPECT_EQ(InstallerCreatorInfo::sizeText(int64_t{1073741824}), "1024.00 MB");
  EXPECT_EQ(InstallerCreatorInfo::sizeText(int64_t{1073741825}), "1.00 GB");
  EXPECT_EQ(InstallerCreatorInfo::sizeText(int64_t{0}), "0.00 MB");
  // Negative sizes keep their sign and use MB.
  EXPECT_EQ(InstallerCreatorInfo::sizeText(int64_t{-1048576}), "-1.00 MB");
  // 13 * 1073741824 = 13958643712, so this comes out as 13.00 GB; the unsigned type is accepted as
  // well.
  EXPECT_EQ(InstallerCreatorInfo::sizeText(uint64_t{13958643712}), "13.00 GB");
}

TEST(Collectors, AbsentTextsAndEmptyLists) {
  ReportCapture capture;
  InstallerCreatorInfo::sendClickSwitchPowerOff(std::nullopt);
  // An absent switch text sends no report at all, unlike an absent error text, which is replaced
  // by a default.
  EXPECT_TRUE(capture.take().empty());

  // An empty product list must appear as an empty JSON array, not as null or a missing key.
  InstallerCreatorInfo::sendResultFetchDkgList({}, std::nullopt, 3);
  EXPECT_EQ(ReportCapture::attribute(capture.only()),
            (json{{"result", json::array()}, {"error", "Unknown error"}, {"time_used", "3 (s)"}}));

  auto product = std::make_shared<MacOsProductEntry>();
  product->osName = "macOS Sonoma";
  product->osVersion = "14.2";
  product->buildVer = "23C64";
  product->fileSize = 13000000000;
  // An error text that is present but empty stays empty; only an absent one turns into "Unknown
  // error".
  InstallerCreatorInfo::sendResultFetchDkgList({product}, "", 7);
  const json list = ReportCapture::attribute(capture.only());
  // An assertion rather than an expectation, because the lines below index the first element.
  ASSERT_EQ(list["result"].size(), 1u);
  EXPECT_EQ(list["result"][0]["osVersion"], "14.2");
  // The size is reported as decimal text, not as a JSON number.
  EXPECT_EQ(list["result"][0]["fileSize"], "13000000000");
  // The post date was not set on the product, and its key is still written, with empty text.
  EXPECT_EQ(list["result"][0]["postDate"], "");
  EXPECT_EQ(list["error"], "");
}

TEST(Collectors, DiskInventory) {
  ReportCapture capture;
  // A named vector rather than a temporary, in keeping with a call that can write into the entries
  // it is given.
  std::vector<UIDiskEntry> none;
  StartingInfo::sendInfoDisk(none);
  EXPECT_EQ(ReportCapture::attribute(capture.only()), (json{{"Disks", json::array()}}));

  UIDiskEntry gpt;
  gpt.diskIdentifier = "disk2";
  gpt.diskName = "USB Disk";
  gpt.diskSize = 64000000000;
  gpt.partionMap = "GUID_partition_scheme";
  gpt.isExternal = true;
  gpt.busProtocol = "USB";
  UIVolumeEntry volume;
  volume.u32Index = 2;
  volume.volumeName = "DATA";
  volume.totalSize = 1000;
  volume.usedSize = 10;
  volume.blockSize = 4096;
  gpt.pArrVolume = {volume};
  // Has only an identifier, to show what the report does with a disk that lacks a partition map
  // and volumes.
  UIDiskEntry bare;
  bare.diskIdentifier = "disk3";
  std::vector<UIDiskEntry> disks{gpt, bare};
  StartingInfo::sendInfoDisk(disks);
  const json inventory = ReportCapture::attribute(capture.only());
  ASSERT_EQ(inventory["Disks"].size(), 2u);
  const json& first = inventory["Disks"][0];
  EXPECT_EQ(first["Name"], "disk2");
  EXPECT_EQ(first["PartitionTable"], "GUID_partition_scheme");
  EXPECT_EQ(first["Removable"], "true");
  EXPECT_EQ(first["Size"], "64000000000");
  // A serial number that was not set is reported as empty text, whereas a missing partition map
  // drops its key, as the second disk shows.
  EXPECT_EQ(first["SerialNumber"], "");
  // The whole object is compared, so an added or missing key fails too. "Partition 2" comes from
  // u32Index, and the type is "Unknown" because the volume has no file system name.
  EXPECT_EQ(first["Partitions"][0], (json{{"Partition", "Partition 2"},
                                          {"Name", "DATA"},
                                          {"Size", "1000"},
                                          {"Used", "10"},
                                          {"type", "Unknown"},
                                          {"ClusterSize", "4096"},
                                          {"LowSpace", "false"}}));
  // The call fills the missing file system name in the caller's own vector. The local variable
  // volume was copied into gpt, and gpt into disks, so only this element shows the change.
  EXPECT_EQ(disks[0].pArrVolume[0].filesystemName, "Unknown");  // the record keeps it
  // Uses contains because the JSON is const, and operator[] on a const object requires the key to
  // exist.
  EXPECT_FALSE(inventory["Disks"][1].contains("PartitionTable"));
  EXPECT_EQ(inventory["Disks"][1]["Partitions"], json::array());
}

TEST(Collectors, PromptCountersRiseOnTheirOwn) {
  ReportCapture capture;
  NTFSInfo::sendReferDisableSIP();
  NTFSInfo::sendReferDisableSIP();
  NTFSInfo::sendReferAllowExtention();
  const auto reports = capture.take();
  ASSERT_EQ(reports.size(), 3u);
  const auto times = [](const UsageReport& r) { return ReportCapture::attribute(r)["re_popup_times"]; };
  // Compares the difference, not fixed values, so the test does not depend on where the counter
  // starts. Reading the value as int also throws if it was written as text.
  EXPECT_EQ(times(reports[1]).get<int>() - times(reports[0]).get<int>(), 1);  // JSON numbers, one more each call
  EXPECT_TRUE(times(reports[2]).is_number_integer());
  EXPECT_EQ(reports[0].page, "Install Extentions");
}

TEST(Collectors, LongOperationsKeepWhatTheirResultsRepeat) {
  ReportCapture capture;
  // All four calls go to one object, because the start and result reports repeat the disks and the
  // system flag given in the selection calls.
  CloneInfo clone;
  clone.sendClickSelectSourceDiskInfo("/dev/disk0", true);
  clone.sendClickSelectTargetDiskInfo("/dev/disk2");
  clone.sendClickStartCloneInfo(1000);
  // The result carries its own time, and the report gives the difference to the start: 1042 - 1000
  // = 42. The message is dropped on success, so the error is empty.
  clone.sendResultInfo(1042, true, "ignored on success");
  auto reports = capture.take();
  // The two selections send reports of their own, so the start report is at index 2 and the result
  // at index 3.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[2].activity, "Click_StartClone");
  // No clone mode was chosen in this run, and the key is still present with empty text.
  EXPECT_EQ(ReportCapture::attribute(reports[2]), (json{{"source_disk", "/dev/disk0"},
                                                          {"target_disk", "/dev/disk2"},
                                                          {"source_is_sys", "true"},
                                                          {"clone_mode", ""}}));
  EXPECT_EQ(ReportCapture::attribute(reports[3]), (json{{"source_disk", "/dev/disk0"},
                                                          {"target_disk", "/dev/disk2"},
                                                          {"result", "true"},
                                                          {"error", ""},
                                                          {"time_used", "42"}}));

  Fat2ExfatInfo convert;
  // Only stores the volume for the confirmation that follows: three calls, two reports.
  convert.setTaskVolume("/dev/disk2s1");
  convert.sendResultConfirmConvert(500);
  // Timed from the confirmation: 530 - 500 = 30. On failure the message is kept, unlike in the
  // successful clone above.
  convert.sendResultInfo(530, false, "write failed");
  reports = capture.take();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(ReportCapture::attribute(reports[0]), (json{{"confirm", "/dev/disk2s1"}}));
  EXPECT_EQ(reports[1].activity, "Result_ ConvertToFAT");
  EXPECT_EQ(ReportCapture::attribute(reports[1])["time_used"], "30");
  EXPECT_EQ(ReportCapture::attribute(reports[1])["error"], "write failed");

  for (int task = 0; task < 2; ++task) {  // a new collector counts from 1 again
    BitLockerInfo bitLocker;
    for (int i = 0; i < 3; ++i) {
      // Raised before sending, so the first report already says 1.
      bitLocker.addPasswordRetryTimes();
      bitLocker.sendCheckPasswordErrorInfo();
    }
    // Draining inside the loop lets the second collector's reports start at index 0 again.
    reports = capture.take();
    ASSERT_EQ(reports.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReportCapture::attribute(reports[i])["retry_times"], i + 1);
  }

  SpaceAnalysisInfo scan;
  scan.sendClickStartSpaceAnalyze("disk1", "disk1s1", 2000);
  // The disk and volume come from the start call, and the time is 2007 - 2000 = 7. A false result
  // is reported as "cancel" together with the message.
  scan.sendResultAnalyze(500000, 1234, false, "stopped", 2007);
  reports = capture.take();
  ASSERT_EQ(reports.size(), 2u);
  // Sizes and time are texts here, and is_ssd reads "unknown" because neither call said what kind
  // of disk it is.
  EXPECT_EQ(ReportCapture::attribute(reports[1]), (json{{"disk", "disk1"},
                                                          {"volume", "disk1s1"},
                                                          {"capactiy_of_volume", "500000"},
                                                          {"used", "1234"},
                                                          {"result", "cancel"},
                                                          {"is_ssd", "unknown"},
                                                          {"error_message", "stopped"},
                                                          {"time_used", "7"}}));
}

}  // namespace
