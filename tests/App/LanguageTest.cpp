#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "App/AppConstants.h"
#include "App/Defaults.h"
#include "App/InterfaceLanguage.h"
#include "App/LanguageTable.h"
#include "App/NotificationNames.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "support/TempDir.h"

namespace {

TEST(LanguageTable, TenLanguagesInMenuOrder) {
  const std::vector<QString> codes = {"de", "en", "es", "fr", "it", "pt-PT", "ko", "ja", "zh-Hant", "zh-Hans"};
  EXPECT_EQ(languageCodes(), codes);
  const std::vector<const char*> names = {"German",   "English", "Spanish",  "French",      "Italian",
                                          "Portuguese", "Korean", "Japanese", "ChineseTrad", "ChineseSimp"};
  ASSERT_EQ(languageMaps().size(), 10u);
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(languageMaps().at(codes[i]), names[i]);
  EXPECT_EQ(languageMaps().count("pt"), 0u);
  EXPECT_EQ(languageCodes()[size_t(DefaultsKeys::currentLanguageIndex.defaultValue)],
            DefaultsKeys::currentLanguageCode.defaultValue);
}

TEST(LanguageTable, EachLanguageHasATableWhoseKeysAreEnglishTexts) {
  QFile en(":/strings/en.json");
  ASSERT_TRUE(en.open(QIODevice::ReadOnly));
  QJsonObject english = QJsonDocument::fromJson(en.readAll()).object();
  EXPECT_GT(english.size(), 100);
  // English texts are their own keys; a word key ("Clone_v") has its English text.
  for (auto it = english.begin(); it != english.end(); ++it) {
    if (!it.key().contains(QLatin1Char('_'))) EXPECT_EQ(it.value().toString(), it.key());
  }
  for (const QString& code : languageCodes()) {
    QFile f(":/strings/" + code + ".json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << code.toStdString();
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << code.toStdString();
    ASSERT_TRUE(doc.isObject());
    for (const QString& key : doc.object().keys()) EXPECT_TRUE(english.contains(key)) << key.toStdString();
  }
}

class LanguageSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    QString root = QString::fromStdString(dir_.path());
    QDir().mkpath(root + "/strings");
    QFile de(root + "/strings/de.json");
    ASSERT_TRUE(de.open(QIODevice::WriteOnly));
    de.write(R"({"Task clash": "Aufgabenkonflikt"})");
    de.close();
    bundle_ = std::make_unique<vc::kit::Bundle>(root);
  }
  vctest::TempDir dir_;
  std::unique_ptr<vc::kit::Bundle> bundle_;
  vc::UserDefaults store_{nullptr};
  Defaults defaults_{store_};
  vc::NotificationCenter center_;
};

TEST_F(LanguageSwitch, TheNextLookupSpeaksTheNewLanguage) {
  EXPECT_EQ(localize("Task clash", defaults_, *bundle_), "Task clash");
  ASSERT_TRUE(InterfaceLanguage::select(0, defaults_, center_));
  EXPECT_EQ(localize("Task clash", defaults_, *bundle_), "Aufgabenkonflikt");
  EXPECT_EQ(localize("Unknown", defaults_, *bundle_), "Unknown") << "no entry: the English text";
  ASSERT_TRUE(InterfaceLanguage::select(3, defaults_, center_));
  EXPECT_EQ(localize("Task clash", defaults_, *bundle_), "Task clash") << "fr has no table here";
}

TEST_F(LanguageSwitch, BothKeysHoldTheNewLanguageWhenTheChangeIsAnnounced) {
  QString codeSeen;
  int64_t indexSeen = -1;
  auto token = center_.addObserver(NotificationName::languageChanged, [&](const vc::Notification&) {
    codeSeen = defaults_.get(DefaultsKeys::currentLanguageCode);
    indexSeen = defaults_.get(DefaultsKeys::currentLanguageIndex);
  });
  ASSERT_TRUE(InterfaceLanguage::select(3, defaults_, center_));
  EXPECT_EQ(codeSeen, "fr");
  EXPECT_EQ(indexSeen, 3);
  EXPECT_EQ(InterfaceLanguage::currentCode(defaults_), "fr");
  EXPECT_FALSE(InterfaceLanguage::select(10, defaults_, center_));
  EXPECT_FALSE(InterfaceLanguage::select(-1, defaults_, center_));
  EXPECT_EQ(InterfaceLanguage::currentCode(defaults_), "fr");
}

TEST(Localize, TheApplicationsTextsFollowTheStoredLanguage) {
  Defaults& defaults = Defaults::standard();
  EXPECT_EQ(AppConstants::quitAppTips(), AppConstants::quitAppTipsEnglish);
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(InterfaceLanguage::select(i, defaults, vc::NotificationCenter::defaultCenter()));
    EXPECT_FALSE(localize("Task clash").isEmpty()) << "every language answers (English until translated)";
  }
  InterfaceLanguage::select(1, defaults, vc::NotificationCenter::defaultCenter());
  EXPECT_EQ(localize("Task clash"), "Task clash");
}

}  // namespace
