/*
 * Checks that the password and hint for a format live in memory, are handed over once, and do not
 * end up in the settings or in files the application writes.
 */
#include "Shared/FormatDiskSecret.h"

#include <QDirIterator>
#include <QFile>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "Shared/Defaults.h"
#include "Platform/Paths.h"

namespace {

// Every file under the folders where the application keeps anything.
bool anyFileHolds(const QByteArray& needle) {
  // Reads the files under these roots, hidden ones and subfolders included, and stops at the first
  // that contains the bytes. A file that cannot be opened is passed over.
  for (const std::string& root : {vc::Paths::preferencesFolder(), vc::Paths::applicationSupport(), vc::Paths::logsFolder()}) {
    QDirIterator it(QString::fromStdString(root), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) return true;
    }
  }
  return false;
}

TEST(FormatDiskSecret, HeldInMemoryForOneFormatOnly) {
  FormatDiskSecret secret;
  secret.set("s3cret-pass", "my hint");
  EXPECT_FALSE(secret.isEmpty());
  // Taking the value also empties the holder, so the next take() yields an empty password.
  FormatDiskSecret::Value taken = secret.take();
  EXPECT_EQ(taken.password, "s3cret-pass");
  EXPECT_EQ(taken.hint, "my hint");
  EXPECT_TRUE(secret.isEmpty());
  EXPECT_EQ(secret.take().password, "") << "a second format gets nothing";
  secret.set("other", "hint");
  secret.clear();  // the format sheet opens again
  EXPECT_TRUE(secret.isEmpty());
}

TEST(FormatDiskSecret, NeverReachesTheSettingsOrAnyFile) {
  Defaults& defaults = Defaults::standard();
  defaults.set(DefaultsKeys::isAlertShowing, true);  // the settings file exists and is written
  FormatDiskSecret::shared().set("pa55-w0rd-xyz", "hint-xyz");
  // Changes a setting while the secret is held, so a settings write that carried it along would be
  // caught below.
  defaults.set(DefaultsKeys::isAlertShowing, false);
  EXPECT_TRUE(defaults.store().value("formatDiskPassword").is_null());
  EXPECT_TRUE(defaults.store().value("formatDiskPasswordHint").is_null());
  // Without this check the two searches below could pass merely by looking in the wrong folders.
  EXPECT_TRUE(anyFileHolds("isAlertShowing")) << "the search looks where the settings are";
  EXPECT_FALSE(anyFileHolds("pa55-w0rd-xyz"));
  EXPECT_FALSE(anyFileHolds("hint-xyz"));
  // The shared holder outlives this test, so it is emptied for whatever runs next in the process.
  FormatDiskSecret::shared().clear();
}

}  // namespace
