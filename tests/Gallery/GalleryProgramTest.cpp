// volcraft-gallery on a headless machine: every registered picture written,
// non-empty and of the size its index gives, the named pictures of the
// resources at their own sizes.
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <map>

#include <gtest/gtest.h>

#include "Platform/ProcessRunner.h"
#include "Platform/MainThreadWatch.h"
#include "support/TempDir.h"

namespace {

// Runs the built program as a child process with these arguments and waits for it, so a test sees
// only its exit status, its captured output and the files it wrote.
vc::ProcessResult runGallery(const std::vector<std::string>& args) {
  vc::ProcessSpec spec;
  spec.program = std::string(VC_BIN_DIR) + "/volcraft-gallery";
  spec.args = args;
  // Both variables are set but empty, so the child does not take over a display from the session
  // that runs the tests.
  spec.extraEnv = {"DISPLAY=", "WAYLAND_DISPLAY="};
  spec.timeout = std::chrono::seconds(300);  // a bound for a hung gallery, not a speed target: a loaded machine takes minutes
  // Has to be declared before the run and stay in scope until the return, since its lifetime spans
  // the whole blocking call.
  vc::MainThreadWatch::Allowance preparing;  // the test's own tool run
  return vc::ProcessRunner::shared().run(spec);
}

// Stops at the first pixel whose alpha is not zero, so one faint pixel is enough and opaque white
// counts too. A null image has no rows and gives false.
bool hasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) != 0) return true;
    }
  }
  return false;
}

// Works in two passes: the index is first held against the files on disk, then fixed lists are
// held against the index. A size that passes both is therefore the size of the real picture.
TEST(Gallery, WritesEveryPictureOfItsIndex) {
  vctest::TempDir out;
  vc::ProcessResult r = runGallery({out / "shots"});
  ASSERT_TRUE(r.ok()) << r.out << r.err;

  QFile indexFile(QString::fromStdString(out / "shots/index.txt"));
  ASSERT_TRUE(indexFile.open(QIODevice::ReadOnly));
  std::map<std::string, QSize> index;
  QTextStream lines(&indexFile);
  while (!lines.atEnd()) {
    // A line is the path, a tab and the size: "test/swatch/normal.png", tab, "30x20" gives the key
    // before the tab and QSize(30, 20). A blank line splits into one part and ends the test here.
    QStringList parts = lines.readLine().split('\t');
    ASSERT_EQ(parts.size(), 2);
    QStringList wh = parts[1].split('x');
    // value() answers an empty string for a missing part, which toInt() turns into 0, so a
    // malformed size shows up as a mismatch below instead of an access out of range.
    index[parts[0].toStdString()] = QSize(wh.value(0).toInt(), wh.value(1).toInt());
  }
  // An empty index would pass this loop without one check; the lookups of expected names further
  // down are what catch it.
  for (const auto& [file, size] : index) {
    SCOPED_TRACE(file);
    QString path = QString::fromStdString(out / "shots/" + file);
    // QFile::size() is 0 for a file that does not exist, so this covers both missing and empty
    // files.
    EXPECT_GT(QFile(path).size(), 0);
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), size);
    EXPECT_TRUE(hasInk(image));
  }

  // The named pictures, icons, rating faces and animations, at their own sizes.
  std::map<std::string, QSize> expected;
  // Names are compared letter for letter with the index, so a picture that is renamed in the
  // resources has to be renamed here too.
  for (const char* release : {"sequoia", "sonoma", "ventrua", "monterey", "bigsur", "catalina", "mojave", "high_sierra"}) {
    expected[std::string("images/icon_") + release + "/normal.png"] = QSize(64, 64);
  }
  for (const char* wiper : {"greeen", "blue", "red"}) {
    expected[std::string("images/icon_wiper_") + wiper + "/normal.png"] = QSize(48, 48);
  }
  for (const char* face : {"terrible", "poor", "good", "great", "excellent"}) {
    for (const char* state : {"normal", "hover"}) {
      // The state belongs to the folder name and the file is still normal.png, as in
      // images/icon_poor_hover/normal.png. Five faces in two states make ten entries.
      expected[std::string("images/icon_") + face + "_" + state + "/normal.png"] = QSize(64, 64);
    }
  }
  expected["images/icon_statusBar/normal.png"] = QSize(18, 18);
  for (const char* picture : {"cloningOSAnimation", "cloningDiskAnimation", "osInstallerAnimation", "Fat2ExFatAnimation",
                              "diskwiperAnimation", "internalSpaceAnalyzeAnimation", "externalSpaceAnalyzeAnimation",
                              "bitlockerAnimation"}) {
    // Two single frames and the gif for each of the eight animations, 24 entries of one size.
    for (const char* state : {"frame-00", "frame-50", "gif"}) {
      expected[std::string("animations/") + picture + "/" + state + ".png"] = QSize(240, 160);
    }
  }
  expected["animations/refreshDiskLoadingAnimation/frame-25.png"] = QSize(64, 64);
  expected["animations/buyLoadingAnimation/frame-25.png"] = QSize(32, 32);
  expected["animations/osLoadingAnimation/frame-25.png"] = QSize(64, 64);
  expected["animations/launchLoadingAnimation/frame-25.png"] = QSize(96, 96);
  // The comparison goes one way: pictures in the index that are not listed here are accepted, so
  // adding a picture does not break the test.
  for (const auto& [file, size] : expected) {
    auto it = index.find(file);
    // Must end the test on a missing name, because the next line dereferences the iterator.
    ASSERT_NE(it, index.end()) << file;
    EXPECT_EQ(it->second, size) << file;
  }
  EXPECT_TRUE(QFile::exists(QString::fromStdString(out / "shots/index.html")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(out / "shots/sheets/images.png")));

  // The common controls, each in the states that tell them apart.
  const std::map<std::string, std::vector<std::string>> controls = {
      {"HighLightButton", {"normal", "hover", "pressed", "disabled", "long-title"}},
      {"BorderButton", {"normal", "hover", "pressed", "disabled", "long-title"}},
      {"UnderlinedButton", {"normal", "pressed"}},
      {"ContentListView", {"normal", "hover", "selected", "long-texts", "scrolling"}},
      {"FunctionEntranceRowView", {"normal", "hover", "bitlocker", "long-text"}},
      {"DiskStorageView", {"strip", "long-name"}},
      {"DiskStorageScrollView", {"at-start", "scrolled"}},
      {"CustomProgressView", {"0", "50", "100", "out-of-range"}},
      {"DiskFormatProgressView", {"running", "finished"}},
      {"TaskStopAnimationView", {"abort", "animation-only", "long-title"}},
      {"NTFSConvertAnimationView", {"normal"}},
      {"MultiPartView", {"one-partition", "tiny-parts", "empty-disk"}},
      {"DiskInfoGradientBgView", {"normal"}},
      {"CanTruncatedTextField", {"short", "long"}},
      {"CanTruncatedTextView", {"short", "long"}},
      {"NotScrollTextView", {"body"}},
      {"MessageTextView", {"centred"}},
  };
  // Only presence is asked for here, as the size and content of every indexed picture were checked
  // above. Each missing state is reported, not just the first.
  for (const auto& [control, states] : controls) {
    for (const std::string& state : states) {
      EXPECT_TRUE(index.count("controls/" + control + "/" + state + ".png")) << control << " " << state;
    }
  }
}

TEST(Gallery, RefusesToRunWithoutItsOneArgument) {
  EXPECT_EQ(runGallery({}).exitStatus, 2);
  EXPECT_EQ(runGallery({"a", "b"}).exitStatus, 2);
  // One unknown code is enough to refuse the whole list, even with another language in front of
  // it.
  EXPECT_EQ(runGallery({"a", "--languages=de,xx"}).exitStatus, 2) << "a language without a table";
  EXPECT_EQ(runGallery({"a", "--languages=en"}).exitStatus, 2) << "English is always rendered, in OUT";
}

}  // namespace
