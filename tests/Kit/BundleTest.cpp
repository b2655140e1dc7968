/*
 * Checks Bundle against a small folder written afresh for each test, and then against the
 * application's own main bundle. The fixture lays down one picture, two strings tables and a file
 * at the root, and each of its tests opens its own Bundle there. They cover look-up by name, names
 * that try to climb out of their folder, and entries that count as no translation. The last test
 * reads the real resources, so a language added to the application has to be added to its list
 * too.
 */
#include "Kit/Bundle.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

using vc::kit::Bundle;

// ASSERT_TRUE needs a void function and returns from this helper only, so after a failed open the
// caller still goes on to its next file.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class FolderBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = QString::fromStdString(dir_.path());
    write(root_ + "/images/dot.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="6"><rect width="10" height="6" fill="#f00"/></svg>)");
    // "Close" holds empty text and "Eject" a number, the two kinds of entry that must read as
    // absent.
    write(root_ + "/strings/de.json", R"({"Open": "Öffnen", "Close": "", "Eject": 3})");
    write(root_ + "/strings/en.json", "{}");
    // Sits beside the images and strings folders, as the target the "../secret" names try to
    // reach.
    write(root_ + "/secret.json", R"({"x": "y"})");
  }
  vctest::TempDir dir_;
  QString root_;
};

TEST_F(FolderBundle, ServesPicturesByNameAtTheirOwnSize) {
  Bundle bundle(root_);
  EXPECT_EQ(bundle.imageNames(), QStringList{"dot"});
  EXPECT_EQ(bundle.imageSize("dot"), QSize(10, 6));
  QImage image = bundle.image("dot");
  ASSERT_EQ(image.size(), QSize(10, 6));
  // The middle of the 10 by 6 picture, away from edges that smoothing could tint.
  EXPECT_EQ(image.pixelColor(5, 3), QColor(255, 0, 0));
  EXPECT_EQ(bundle.image("dot", QSize(20, 12)).size(), QSize(20, 12));
  EXPECT_TRUE(bundle.image("missing").isNull());
  EXPECT_FALSE(bundle.hasImage("missing"));
}

TEST_F(FolderBundle, ANameNeverLeavesItsFolder) {
  Bundle bundle(root_);
  EXPECT_TRUE(bundle.pathForResource("../secret", "json").isEmpty());
  EXPECT_TRUE(bundle.pathForResource("../images/dot", "svg").isEmpty());
  EXPECT_TRUE(bundle.pathForResource("dot", "txt").isEmpty());
  EXPECT_FALSE(bundle.localizedString("x", "../secret").has_value());
}

TEST_F(FolderBundle, StringsTablesAnswerOnlyWithTextTheyHold) {
  Bundle bundle(root_);
  EXPECT_EQ(bundle.localizedString("Open", "de"), QString("Öffnen"));
  EXPECT_FALSE(bundle.localizedString("Close", "de").has_value()) << "an empty translation is none";
  EXPECT_FALSE(bundle.localizedString("Eject", "de").has_value()) << "a number is no translation";
  EXPECT_FALSE(bundle.localizedString("Open", "en").has_value());
  EXPECT_FALSE(bundle.localizedString("Open", "fr").has_value()) << "no table for fr";
  EXPECT_TRUE(bundle.hasLanguage("de"));
  EXPECT_FALSE(bundle.hasLanguage("fr"));
}

TEST(MainBundle, HoldsAStringsTableForEachInterfaceLanguageAndTheAnimations) {
  Bundle& bundle = Bundle::main();
  QStringList languages = bundle.languages();
  // Sorted first, so the order in which the bundle lists its languages does not matter.
  languages.sort();
  EXPECT_EQ(languages, (QStringList{"de", "en", "es", "fr", "it", "ja", "ko", "pt-PT", "zh-Hans", "zh-Hant"}));
  EXPECT_FALSE(bundle.animationData("buyLoadingAnimation").isEmpty());
  EXPECT_FALSE(bundle.pathForResource("Fat2ExFatAnimation", "gif").isEmpty());
  EXPECT_TRUE(bundle.pathForResource("fat2ExFatAnimation", "gif").isEmpty()) << "names are case-sensitive";
}

}  // namespace
