/*
 * Checks the HTML page that GifHelper builds around a GIF embedded as base64. The page is compared
 * piece by piece against a fixed start and end, and the part between them is decoded and compared
 * with the picture's own bytes. The other tests cover an empty picture in a temporary bundle and
 * names that lead to no picture.
 */
#include "Tools/GifHelper.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "Kit/Bundle.h"
#include "support/TempDir.h"

namespace {

const char* kPageStart =
    "<html>\n"
    "<body style=\"margin: 0; padding: 0; overflow: hidden; display: flex; justify-content: center; "
    "align-items: center; height: 100vh;\">\n"
    "<img src=\"data:image/gif;base64,";
const char* kPageEnd =
    "\" style=\"height: 100%; width: auto; user-drag: none; pointer-events: none;\" />\n"
    "</body>\n"
    "</html>";

TEST(GifHelper, PutsThePictureIntoThePageAsBase64) {
  for (const char* name : {"cloningDiskAnimation", "Fat2ExFatAnimation", "bitlockerAnimation"}) {
    std::optional<QString> page = GifHelper::generateHTMLString(name);
    ASSERT_TRUE(page) << name;
    ASSERT_TRUE(page->startsWith(kPageStart));
    ASSERT_TRUE(page->endsWith(kPageEnd));
    // What remains after cutting off the fixed start and end is the base64 text alone.
    QString base64 = page->mid(int(strlen(kPageStart)), page->size() - int(strlen(kPageStart)) - int(strlen(kPageEnd)));
    QFile gif(vc::kit::Bundle::main().pathForResource(name, "gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray::fromBase64(base64.toLatin1()), gif.readAll());
    EXPECT_FALSE(base64.contains('\n'));
    // The start and the end hold two newlines each, so four means that the picture data added
    // none.
    EXPECT_EQ(page->count('\n'), 4);
  }
}

TEST(GifHelper, AnEmptyPictureGivesAnEmptyBase64Text) {
  vctest::TempDir dir;
  // The bundle is rooted at the temporary folder and finds the picture in its animations
  // subfolder.
  QDir().mkpath(QString::fromStdString(dir / "animations"));
  QFile empty(QString::fromStdString(dir / "animations/still.gif"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  vc::kit::Bundle bundle(QString::fromStdString(dir.path()));
  EXPECT_EQ(GifHelper::generateHTMLString("still", bundle), QString(kPageStart) + kPageEnd);
}

TEST(GifHelper, AMissingPictureGivesNothing) {
  // The second name differs from a real one only in the case of its first letter; the third tries
  // to reach another folder through the name.
  for (const char* name : {"noSuchAnimation", "fat2ExFatAnimation", "../strings/en"}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GifHelper::generateHTMLString(name));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Gif file not found\n");
  }
}

}  // namespace
