// What the listing reads from a distribution file, and its rules.
#include <gtest/gtest.h>

#include "FuncLayer/LibOsInstaller/MacOsProductEntry.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/Compatibility.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/DistributionParser.h"
#include "support/InstallerFixtures.h"

using namespace DistributionParser;

TEST(DistributionParser, MachineListsAndTheirTrailingCommas) {
  const std::string script =
      "var boardIds = ['Mac-B', 'Mac-a',];\n"
      "var supportedDeviceIDs = ['j132ap','J680AP',];\n"
      "var nonSupportedModels = ['MacBookPro4,1','iMac 7,1',];\n";
  // "Mac-a" comes before "Mac-B" although a capital B is smaller than a small a in ASCII, so the
  // expected order ignores case. The comma after the last item adds no empty entry here.
  EXPECT_EQ(boardIDsFromDistribution(script), (std::vector<std::string>{"Mac-a", "Mac-B"}));
  // The device list keeps an empty last item; upper case.
  EXPECT_EQ(deviceIDsFromDistribution(script), (std::vector<std::string>{"", "J132AP", "J680AP"}));
  // The comma in MacBookPro4,1 lies between quotes and must not split the name; the space in "iMac
  // 7,1" belongs to it too.
  EXPECT_EQ(unsupportedModelIdentifiersFromDistribution(script), (std::vector<std::string>{"iMac 7,1", "MacBookPro4,1"}));
  EXPECT_TRUE(boardIDsFromDistribution("nothing here").empty());
  // The last assignment wins.
  EXPECT_EQ(boardIDsFromDistribution("boardIds = ['x'];\nsupportedBoardIDs = ['y'];"), (std::vector<std::string>{"y"}));
}

// Hostile scripts of 16 MiB are read in one pass. A parse that restarts at
// each removed character needs hours for these (33 s for a tenth of one), so
// the test's time limit stops it long before it ends.
TEST(DistributionParser, HugeListsAreReadInOnePass) {
  const size_t n = 16u << 20;
  const std::string quotes(n, '\'');
  std::string items;
  // The names repeat after 1000. An entry takes 8 to 10 bytes, 9.89 on average, so the loop ends
  // near 1.7 million entries.
  for (int i = 0; items.size() < n; ++i) items += "'Mac-" + std::to_string(i % 1000) + "',";
  EXPECT_EQ(boardIDsFromDistribution("var boardIds = [" + quotes + "'Mac-A'];"), (std::vector<std::string>{"Mac-A"}));
  EXPECT_EQ(deviceIDsFromDistribution("supportedDeviceIDs = [" + std::string(n, ' ') + "'j1ap'];"),
            (std::vector<std::string>{"J1AP"}));
  EXPECT_EQ(unsupportedModelIdentifiersFromDistribution("nonSupportedModels = ['a" + quotes + "','b'];"),
            (std::vector<std::string>{"a", "b"}));
  const auto many = boardIDsFromDistribution("supportedBoardIDs = [" + items + "];");
  // There are 1000 distinct names, so more than a million entries can remain only if duplicates
  // are kept.
  ASSERT_GT(many.size(), 1000000u);
  EXPECT_EQ(many.front(), "Mac-0");
  // The last entry appended above is Mac-388, so Mac-999 at the end comes from sorting, not from
  // the order in the script.
  EXPECT_EQ(many.back(), "Mac-999");
  // Assignments everywhere: the last one counts.
  std::string assignments;
  while (assignments.size() < n) assignments += "boardIds = [";
  EXPECT_EQ(boardIDsFromDistribution(assignments + "'last'];"), (std::vector<std::string>{"last"}));
  // The run of quotes goes and so does the word Install, but the space after it stays.
  EXPECT_EQ(parseSuTitleValue("\"SU_TITLE\" = \"" + std::string(n, '"') + "Install Example\";"), " Example");
}

TEST(DistributionParser, TitleTagsAndAuxinfo) {
  Parsed parsed;
  vctest::DistSpec spec;
  spec.title = "SU_TITLE";
  spec.strings = "\"SU_TITLE\" = \"Install Example\";";
  ASSERT_EQ(parse(vctest::distribution(spec), &parsed), Outcome::Ok);
  EXPECT_EQ(parseSuTitleValue(parsed.suTitleStrings), " Example");
  EXPECT_EQ(parsed.auxinfo.at("VERSION"), "11.7.10");
  EXPECT_EQ(parsed.bundleId, "com.apple.InstallAssistant.Test");

  const std::string twoTags =
      "<installer-gui-script><title>T</title><auxinfo><dict><key>VERSION</key><string>11.1</string></dict></auxinfo>"
      "<tags><tag>SUBUNDLE:first</tag><tag>other</tag><tag>SUBUNDLE:second</tag></tags></installer-gui-script>";
  // The same Parsed is filled again, so bundleId must be replaced, not kept from the first parse.
  // Of the two SUBUNDLE tags the later one wins, and the tag without that prefix is passed over.
  ASSERT_EQ(parse(twoTags, &parsed), Outcome::Ok);
  EXPECT_EQ(parsed.bundleId, "second");
  // A key with no value after it gets an outcome of its own, apart from the case below where
  // auxinfo and tags are absent altogether.
  EXPECT_EQ(parse("<installer-gui-script><title>T</title><auxinfo><dict><key>VERSION</key></dict></auxinfo><tags/>"
                  "</installer-gui-script>",
                  &parsed),
            Outcome::OddAuxinfo);
  EXPECT_EQ(parse("<installer-gui-script><title>T</title></installer-gui-script>", &parsed), Outcome::MissingElements);
  EXPECT_EQ(parse("<not xml", &parsed), Outcome::NotXml);
  // No entity is expanded and nothing is fetched.
  EXPECT_EQ(parse("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><installer-gui-script><title>&e;</title>"
                  "<auxinfo><dict/></auxinfo><tags/></installer-gui-script>",
                  &parsed),
            Outcome::Ok);
  // The password file of a Unix system has an entry for root, so that word in the title would show
  // that the external entity had been read.
  EXPECT_EQ(parsed.title->find("root"), std::string::npos);
}

TEST(DistributionParser, VersionsCompareByNumber) {
  // Compared as text, 10.15.10 would come before 10.15.7 because 1 is less than 7; by number 10 is
  // greater than 7, so the answer is false. Equal versions are not less, and a missing version is
  // less than 10.15.7.
  struct Case {
    std::optional<std::string> a;
    std::string b;
    bool less;
  } cases[] = {{"10.15.10", "10.15.7", false}, {"11", "10.15.7", false}, {"10.15.6", "10.15.7", true},
               {"10.14", "10.15.7", true},     {"10.15.7", "10.15.7", false}, {std::nullopt, "10.15.7", true}};
  for (const Case& c : cases) EXPECT_EQ(isVersionStringLessThan(c.a, c.b), c.less) << c.a.value_or("(none)");
}

TEST(Compatibility, TheRulesTable) {
  HardwareIdentity intel;
  intel.boardID = [] { return std::optional<std::string>("Mac-B"); };
  intel.deviceID = [] { return std::optional<std::string>("J1AP"); };
  intel.modelIdentifier = [] { return std::optional<std::string>("Mac9,1"); };
  // A copy with the same board, device and model, so where the two expected columns differ, the
  // architecture alone decides.
  HardwareIdentity silicon = intel;
  silicon.architecture = 0;
  struct Case {
    std::optional<std::string> version;
    std::vector<std::string> boards, devices, excluded;
    bool onIntel, onSilicon;
  } cases[] = {
      {"12.6", {"Mac-B"}, {"J1AP"}, {}, false, true},
      {"15.0", {}, {}, {}, false, true},
      {"11.7", {}, {}, {}, true, true},
      {"16.0", {}, {}, {}, true, true},
      {"26.1", {}, {}, {}, true, true},
      {"10.15.7", {"Mac-B"}, {}, {"Mac9,1"}, true, true},   // the board confirms before the model excludes
      {"10.15.7", {"Mac-X"}, {}, {"Mac9,1"}, false, false},
      {"10.15.7", {}, {"J1AP"}, {"Mac9,1"}, false, false},  // device lists count from 11 only
      {"10.15.7", {}, {}, {}, true, false},
      {std::nullopt, {"Mac-B"}, {}, {}, false, true},
  };
  // Rows with the same lists show what the version does: with no lists at all, Intel is refused
  // 15.0 but given 11.7, 16.0 and 26.1, while Apple silicon is refused 10.15.7. A matching board
  // lets 10.15.7 through on both.
  for (const Case& c : cases) {
    MacOsProductEntry p;
    p.osVersion = c.version;
    p.supportedBoardIDs = c.boards;
    p.supportedDeviceIDs = c.devices;
    p.nonSupportedModels = c.excluded;
    EXPECT_EQ(isCompatible(&p, intel), c.onIntel) << c.version.value_or("(none)");
    EXPECT_EQ(isCompatible(&p, silicon), c.onSilicon) << c.version.value_or("(none)");
  }
  // With no product there is nothing to rule the machine out, so a null entry counts as
  // compatible.
  EXPECT_TRUE(isCompatible(nullptr, intel));
}
