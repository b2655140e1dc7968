/*
 * Exercises the helper that remembers folders the user has granted and opens them again later.
 * Opening looks for a stored bookmark first; if that fails, the user is asked for a folder, the
 * choice is stored, and opening is tried again. Each bookmark sits in a map saved under the path
 * that was asked for, with the chosen folder's path as the key inside. The folder dialog and the
 * home folder are replaced by functions that read the fixture's fields, and failures are observed
 * through the printed messages.
 */
#include "Tools/BookMarkHelper.h"

#include <QDir>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/UserDefaults.h"
#include "support/TempDir.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

class BookMarks : public ::testing::Test {
 protected:
  // Both functions read the fixture when they are called, so a test can set picked_ or home_ after
  // construction. An empty picked_ stands for a cancelled dialog.
  BookMarks()
      : helper_(defaults_, [this](const QString& start) { asked_ << start; return picked_; },
                [this] { return home_; }) {}

  std::string folder(const std::string& name) {
    std::string path = dir_ / name;
    QDir().mkpath(q(path));
    return path;
  }
  nlohmann::json stored(const std::string& key) { return defaults_.value(key); }

  vctest::TempDir dir_;
  vc::UserDefaults defaults_{nullptr};
  std::optional<QString> picked_;
  std::optional<QString> home_;
  QStringList asked_;
  // Declared last because it is built from the store and its functions use the fields above.
  BookMarkHelper helper_;
};

TEST_F(BookMarks, APathNeverStoredIsNotOpenedAndPrintsNothing) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(helper_.openVolume(q(folder("Volumes/Data"))));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(BookMarks, PickingTheSuggestedFolderOpensItNowAndLater) {
  std::string volume = folder("Volumes/Data");
  picked_ = q(volume);
  EXPECT_TRUE(helper_.tryOpenVolume(q(volume)));
  EXPECT_EQ(asked_, QStringList{q(volume)});
  nlohmann::json map = stored(volume);
  ASSERT_TRUE(map.is_object());
  EXPECT_EQ(map.size(), 1u);
  EXPECT_TRUE(map.contains(volume));
  EXPECT_TRUE(helper_.tryOpenVolume(q(volume)));
  EXPECT_EQ(asked_.size(), 1) << "no second question";
}

TEST_F(BookMarks, AnotherFolderPickedIsStoredButDoesNotOpenTheSuggestedOne) {
  std::string volume = folder("Volumes/Data"), other = folder("Elsewhere");
  picked_ = q(other);
  EXPECT_FALSE(helper_.tryOpenVolume(q(volume)));
  // The map is saved under the suggested path but holds the other folder's path, so a later
  // look-up of the suggested one finds no entry.
  EXPECT_TRUE(stored(volume).contains(other));
}

TEST_F(BookMarks, CancellingStoresNothing) {
  std::string volume = folder("Volumes/Data");
  // Cancelling is not an error for the request itself, yet opening still fails because nothing was
  // stored.
  EXPECT_TRUE(helper_.requestAccessToVolumes(q(volume)));
  EXPECT_FALSE(helper_.tryOpenVolume(q(volume)));
  EXPECT_TRUE(stored(volume).is_null());
}

TEST_F(BookMarks, AFolderThatCannotBeBookmarkedIsReported) {
  std::string volume = folder("Volumes/Data");
  picked_ = q(dir_ / "gone");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(helper_.requestAccessToVolumes(q(volume)));
  std::string out = testing::internal::GetCapturedStdout();
  // Finding the text at position 0 checks the prefix only; the reason after the last colon is left
  // open.
  EXPECT_EQ(out.rfind("Error: Error creating bookmark for URL file://" + (dir_ / "gone") + ": ", 0), 0u) << out;
}

TEST_F(BookMarks, AStaleBookmarkStillOpensAndIsKept) {
  std::string volume = folder("Volumes/Data");
  helper_.saveFolder(q(volume));
  nlohmann::json before = stored(volume);
  ASSERT_TRUE(QDir().rename(q(volume), q(dir_ / "Volumes/Old")));
  folder("Volumes/Data");  // another folder in its place (the old one still holds its inode)
  testing::internal::CaptureStdout();
  EXPECT_TRUE(helper_.openVolume(q(volume)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Bookmark is stale. Need to create a new bookmark.\n");
  EXPECT_EQ(stored(volume), before);
  // The renamed folder still exists as "Volumes/Old", but opening now fails: the bookmark is
  // resolved through its path and does not follow the move.
  QDir(q(volume)).removeRecursively();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(helper_.openVolume(q(volume)));
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error: Error resolving bookmark: ", 0), 0u);
}

TEST_F(BookMarks, AFolderOfAnotherFormCountsAsNothingStored) {
  std::string volume = folder("Volumes/Data");
  // The map has the right key, but the number 7 is no bookmark. It counts as absent without
  // blocking a later save under the same path.
  defaults_.set(volume, nlohmann::json{{volume, 7}});
  EXPECT_FALSE(helper_.openVolume(q(volume)));
  helper_.saveFolder(q(volume));
  EXPECT_TRUE(helper_.openVolume(q(volume)));
}

TEST_F(BookMarks, AccessRefusedIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may enter every folder";
  std::string volume = folder("Volumes/Locked");
  helper_.saveFolder(q(volume));
  // With no permission bits left the folder still exists, so the bookmark resolves and it is the
  // access step that fails.
  QFile::setPermissions(q(volume), QFileDevice::Permissions());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(helper_.openVolume(q(volume)));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Failed to start accessing security scoped resource.\n");
  // Gives the owner access again, since a recursive removal of the temporary folder needs to read
  // it.
  QFile::setPermissions(q(volume), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(BookMarks, UserFoldersAreSavedOneByOne) {
  std::string home = folder("home");
  for (const char* f : {"Documents", "Downloads", "Music/Music/Media.localized"}) folder("home/" + std::string(f));
  home_ = q(home);
  testing::internal::CaptureStdout();
  helper_.saveUserSpecialFolder();
  // The second call shows that saving again keeps one entry per folder and reports the absent
  // Pictures folder anew.
  helper_.saveUserSpecialFolder();
  std::string out = testing::internal::GetCapturedStdout();
  std::string once = "Error: Error creating bookmark for URL " + home + "/Pictures: ";
  EXPECT_EQ(out.find(once), 0u) << out;
  // Searching from position 1 skips the message found at 0, so a match must come from the second
  // call.
  EXPECT_NE(out.find(once, 1), std::string::npos) << "once per call";
  // The double slash is part of the stored key: paths are joined as text and not normalised, so a
  // look-up must use the same form.
  for (const char* f : {"/Documents", "/Downloads", "/Music", "/Music/Music", "/Music/Music//Media.localized"}) {
    nlohmann::json map = stored(home + f);
    EXPECT_EQ(map.size(), 1u) << f;
    EXPECT_TRUE(map.contains(home + f)) << f;
  }
  EXPECT_TRUE(stored(home + "/Pictures").is_null());
}

TEST_F(BookMarks, WithoutAHomeTheFoldersStartAtTheRoot) {
  testing::internal::CaptureStdout();
  // With home_ empty the prefix is an empty string, and joining it with "/Documents" gives a path
  // at the root.
  helper_.saveUserSpecialFolder();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Error: Error creating bookmark for URL /Documents: ", 0), 0u) << out;
}

}  // namespace
