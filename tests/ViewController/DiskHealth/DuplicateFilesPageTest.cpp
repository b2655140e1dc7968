// The duplicate-files page: its button follows whether the cleaner is
// installed at each appearance, while a click asks again.
#include <QTest>

#include <gtest/gtest.h>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Shared/NotificationNames.h"
#include "Platform/NotificationCenter.h"
#include "LogicalLayer/ConfigModule/TwkOnlineFireBaseCfg.h"
#include "Platform/UserDefaults.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/DuplicateFiles/DuplicateFilesViewController.h"

namespace {

// Runs the real page against recording callbacks, so a test can see what the page asked or tried
// to open without starting an app or browser. Showing the page queries the installed state and
// sets the button title; a click queries it again and picks between opening the app and the
// download page. Tests change the installed flag or the stored language between those events and
// compare the title with the recorded calls.
class DuplicateFilesPage : public ::testing::Test {
 protected:
  DuplicateFilesPage() : store(nullptr), defaults(store) {}

  std::unique_ptr<DuplicateFilesViewController> make() {
    // The callbacks capture the fixture and read its flag when called, so changing installed after
    // make() affects the next query. The page also keeps a pointer to defaults, so it must not
    // outlive the fixture; as a local of the test body it is destroyed first.
    DuplicateFilesViewController::Workspace w;
    w.isInstalledApp = [this](const QString& id) {
      asked.push_back(id);
      return installed;
    };
    w.openApp = [this](const QString& id) { opened.push_back(id); };
    w.openBrowser = [this](const QString& url) { browsed.push_back(url); };
    auto page = std::make_unique<DuplicateFilesViewController>(nullptr, &defaults, nullptr, w);
    page->show();
    return page;
  }

  // Must stay declared before defaults, which is constructed from it: members are initialised in
  // declaration order.
  vc::UserDefaults store;
  Defaults defaults;
  bool installed = false;
  QStringList asked, opened, browsed;
};

TEST_F(DuplicateFilesPage, WithoutTheCleanerTheButtonOpensTheDownloadPageOfTheLanguage) {
  auto page = make();
  EXPECT_EQ(page->titleLabel()->text(), "Pellgrue");
  EXPECT_EQ(page->subTitleLabel()->text(),
            QString::fromUtf8("Remove duplicate files and smaller photos\uFF0Crelease space to boost your Mac\u2019s performance"));
  EXPECT_EQ(page->launchButton()->customTitle(), "Go to Download");
  // Exactly one query so far, made by show() in make(); the click comes later.
  EXPECT_EQ(asked, QStringList{AppConstants::pgrBundleIdentifier});
  // The expected address comes from the same configuration the page uses, so the test checks the
  // choice of language, not a fixed address.
  const QString expected = QString::fromStdString(TwkOnlineFireBaseCfg::sharedInstance().getPgrReferPage("en"));
  EXPECT_EQ(page->pgrDownloadURL(), expected);
  QTest::mouseClick(page->launchButton(), Qt::LeftButton);
  EXPECT_EQ(browsed, QStringList{expected});
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DuplicateFilesPage, AClickAsksAgainSoACleanerInstalledMeanwhileStarts) {
  auto page = make();
  installed = true;
  // The title waits for the next appearance; the click does not.
  EXPECT_EQ(page->launchButton()->customTitle(), "Go to Download");
  QTest::mouseClick(page->launchButton(), Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{AppConstants::pgrBundleIdentifier});
  EXPECT_TRUE(browsed.isEmpty());
  // Hiding and showing again makes a new appearance, which is what refreshes the title to Launch.
  page->hide();
  page->show();
  EXPECT_EQ(page->launchButton()->customTitle(), "Launch");
}

TEST_F(DuplicateFilesPage, ALanguageChangeWhileShownRetitlesThePage) {
  auto page = make();
  defaults.set(DefaultsKeys::currentLanguageCode, QStringLiteral("de"));
  vc::NotificationCenter::defaultCenter().post(NotificationName::languageChanged);
  EXPECT_EQ(page->launchButton()->customTitle(), QString::fromUtf8("Zum Download"));
  EXPECT_EQ(page->photoTitleLabel()->text(), QString::fromUtf8("Fotos"));
  // One query from the first appearance and one from the language change, which therefore
  // refreshes the button state as well as the texts.
  EXPECT_EQ(asked.size(), 2);
  // Off screen it listens no more.
  page->hide();
  // The stored language really changes here, so a page still listening would drop the German
  // title.
  defaults.set(DefaultsKeys::currentLanguageCode, QStringLiteral("en"));
  vc::NotificationCenter::defaultCenter().post(NotificationName::languageChanged);
  EXPECT_EQ(page->photoTitleLabel()->text(), QString::fromUtf8("Fotos"));
}

}  // namespace
