/*
 * Checks the tables that map a macOS version, a release name or a wipe method to a picture name,
 * and the list of rating faces. The last test gathers the names those tables return and asks the
 * main bundle for a picture behind each, so a renamed image file or a changed table entry fails
 * here. Expected names are compared letter for letter.
 */
#include "Tools/IconHelper.h"

#include <gtest/gtest.h>

#include "Shared/AppConstants.h"
#include "Kit/Bundle.h"
#include "Tools/Emojies.h"

namespace {

TEST(IconHelper, ReleasePictureByVersion) {
  // From 11 on the major number decides, so 13.6 gives the picture of 13; for 10.x the second
  // number counts too. Releases outside the table, such as 10.12 and 16.0, an empty text and no
  // value at all get icon_sonoma.
  const std::pair<std::optional<QString>, const char*> cases[] = {
      {"15.1", "icon_sequoia"},   {"14.0", "icon_sonoma"},     {"13.6", "icon_ventrua"},
      {"12.7.4", "icon_monterey"}, {"11", "icon_bigsur"},        {"10.15.7", "icon_catalina"},
      {"10.14", "icon_mojave"},   {"10.13.6", "icon_high_sierra"}, {"10.12", "icon_sonoma"},
      {"16.0", "icon_sonoma"},    {"", "icon_sonoma"},          {std::nullopt, "icon_sonoma"}};
  for (const auto& [version, image] : cases) {
    EXPECT_EQ(IconHelper::getIconImageWithOSVersion(version), image) << version.value_or("(none)").toStdString();
  }
}

TEST(IconHelper, ReleasePictureByShortName) {
  // Surrounding white space and letter case do not matter, and a leading "macOS" is accepted.
  // Inner spaces do matter: "Big Sur" falls back to icon_sonoma while "BigSur" is found.
  const std::pair<std::optional<QString>, const char*> cases[] = {
      {"  Ventura\n", "icon_ventrua"}, {"High Sierra", "icon_high_sierra"}, {"Big Sur", "icon_sonoma"},
      {"BigSur", "icon_bigsur"},       {"SEQUOIA", "icon_sequoia"},        {"macOS Mojave", "icon_mojave"},
      {"Yosemite", "icon_sonoma"},     {"", "icon_sonoma"},                {std::nullopt, "icon_sonoma"}};
  for (const auto& [name, image] : cases) {
    EXPECT_EQ(IconHelper::getIconImageWithOSName(name), image) << name.value_or("(none)").toStdString();
  }
}

TEST(IconHelper, WipeMethodPicture) {
  using M = DiskWiperMethodType;
  const std::pair<M, const char*> cases[] = {
      {M::tarnwickSecureErase, "icon_wiper_greeen"}, {M::onePassZeros, "icon_wiper_greeen"},
      {M::onePassRandom, "icon_wiper_greeen"},       {M::russianGost, "icon_wiper_greeen"},
      {M::britishHMGIS5, "icon_wiper_blue"},         {M::uSDoD522022ME, "icon_wiper_blue"},
      {M::uSDoD522022MECE, "icon_wiper_red"},        {M::peterGutmann, "icon_wiper_red"}};
  for (const auto& [method, image] : cases) EXPECT_EQ(IconHelper::getIconImageWithWiperMethodType(method), image);
}

TEST(Emojies, FiveFacesWorstFirstEachWithThreeKeys) {
  const char* names[] = {"Terrible", "Poor", "Good", "Great", "Excellent"};
  // A fatal check, because the loop below indexes the list up to 4.
  ASSERT_EQ(emojies().size(), 5);
  for (int i = 0; i < 5; ++i) {
    const auto& row = emojies()[i];
    QString stem = QString("icon_") + QString(names[i]).toLower();
    // Exactly three keys, so an additional key in a row fails as well.
    EXPECT_EQ(row.size(), 3);
    EXPECT_EQ(row.value(emojiName), names[i]);
    EXPECT_EQ(row.value(normalImage), stem + "_normal");
    EXPECT_EQ(row.value(hoverImage), stem + "_hover");
  }
}

// Every picture name the tables can hand out has a picture behind it.
TEST(PictureNames, EveryNameHasAPicture) {
  QStringList names = {AppConstants::statusBarIcon};
  // The 9 stands for every version without a row and brings in the fallback picture.
  for (const char* v : {"15", "14", "13", "12", "11", "10.15", "10.14", "10.13", "9"}) {
    names << IconHelper::getIconImageWithOSVersion(QString(v));
  }
  // The values 0 to 7 are cast to the eight wipe methods; a method added to the enum needs a
  // higher bound here.
  for (int m = 0; m < 8; ++m) names << IconHelper::getIconImageWithWiperMethodType(DiskWiperMethodType(m));
  for (const auto& row : emojies()) names << row.value(normalImage) << row.value(hoverImage);
  for (const QString& name : names) EXPECT_TRUE(vc::kit::Bundle::main().hasImage(name)) << name.toStdString();
}

}  // namespace
