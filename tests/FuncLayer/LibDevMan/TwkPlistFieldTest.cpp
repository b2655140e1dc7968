/*
 * Checks how TwkPlistField turns property-list values into record fields, including missing keys
 * and values of another type. One parsed sample serves all the checks, with its values picked to
 * reach the edges of each conversion.
 */
#include "FuncLayer/LibDevMan/TwkPlistField.h"

#include <gtest/gtest.h>

namespace {

// Comparing an optional with this string succeeds only if a value is present and empty.
const std::string kEmpty;

// Information as the disk tool prints it, read by libplist.
vc::PlistValue Information() {
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>DeviceIdentifier</key><string>disk2s1</string>
  <key>VolumeName</key><string></string>
  <key>Size</key><integer>500107862016</integer>
  <key>DeviceBlockSize</key><integer>4294967808</integer>
  <key>Internal</key><true/>
  <key>Writable</key><false/>
  <key>Ejectable</key><integer>2</integer>
  <key>Removable</key><real>0.5</real>
  <key>RemovableMedia</key><integer>0</integer>
  <key>SMARTStatus</key><string>true</string>
  <key>Partitions</key><array><dict/><dict/></array>
</dict></plist>)";
  std::optional<vc::PlistValue> value = vc::Plist::parse(xml);
  // ASSERT cannot be used in a function that returns a value. After a failed parse the default
  // value goes back, and the checks in the caller fail as well.
  EXPECT_TRUE(value.has_value());
  return value.value_or(vc::PlistValue());
}

TEST(StorageRecords, PropertyListValuesBecomeFieldsByTheValueRules) {
  vc::PlistValue info = Information();
  EXPECT_EQ(TwkPlistField::Text(info, "DeviceIdentifier"), "disk2s1");
  EXPECT_EQ(TwkPlistField::Text(info, "VolumeName"), kEmpty);
  EXPECT_EQ(TwkPlistField::Text(info, "MountPoint"), std::nullopt);  // missing: absent, not empty
  EXPECT_EQ(TwkPlistField::Text(info, "Size"), std::nullopt);        // not a text

  EXPECT_EQ(TwkPlistField::Int64(info, "Size"), 500107862016);
  // 4294967808 is 2^32 + 512, so keeping the low 32 bits leaves 512.
  EXPECT_EQ(TwkPlistField::Int32(info, "DeviceBlockSize"), 512);  // kept to the field's width
  // A missing number reads as 0, so the result alone does not tell it from a stored 0; Has() does.
  EXPECT_EQ(TwkPlistField::Int64(info, "FreeSpace"), 0);

  EXPECT_TRUE(TwkPlistField::Bool(info, "Internal"));
  EXPECT_FALSE(TwkPlistField::Bool(info, "Writable"));
  EXPECT_TRUE(TwkPlistField::Has(info, "Writable"));  // present whatever its value
  EXPECT_TRUE(TwkPlistField::Bool(info, "Ejectable"));
  // 0.5 counts as true; cutting it to an integer first would give 0 and so false.
  EXPECT_TRUE(TwkPlistField::Bool(info, "Removable"));
  EXPECT_FALSE(TwkPlistField::Bool(info, "RemovableMedia"));
  EXPECT_FALSE(TwkPlistField::Bool(info, "SMARTStatus"));  // a text is not a boolean
  EXPECT_FALSE(TwkPlistField::Bool(info, "FileVault"));

  EXPECT_EQ(TwkPlistField::List(info, "Partitions").size(), 2u);
  EXPECT_TRUE(TwkPlistField::List(info, "APFSVolumes").empty());
  // A missing key and a value that is no array both give an empty list, so callers can loop
  // without checking first.
  EXPECT_TRUE(TwkPlistField::List(info, "Size").empty());
}

}  // namespace
