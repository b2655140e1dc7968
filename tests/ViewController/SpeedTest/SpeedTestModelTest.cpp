// The speed-test page's rules without widgets, and its three cell views.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Shared/Defaults.h"
#include "Shared/DefaultsKeys.h"
#include "Platform/UserDefaults.h"
#include "ViewController/Main/Bottom/SpeedTest/VC/SpeedTestModel.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestDataBgView.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestDataTextField.h"
#include "ViewController/Main/Bottom/SpeedTest/View/SpeedTestProgressView.h"
#include "uisupport/Pixels.h"

namespace {

using namespace SpeedTestModel;

// An empty mount point stands for a volume that is not mounted. The parent name and identifier are
// filled in so that a test sets only what it is about.
UIVolumeEntry volume(const std::string& name, const std::string& mount, bool external = false) {
  UIVolumeEntry v;
  v.volumeName = name;
  v.mountPoint = mount;
  v.isExternal = external;
  v.parentName = "Disk";
  v.diskIdentifier = "disk9s" + name;
  return v;
}

UIDiskEntry disk(std::vector<UIVolumeEntry> volumes) {
  UIDiskEntry d;
  d.pArrVolume = std::move(volumes);
  return d;
}

// A volume without a name is listed as an empty text, so positions still match the input.
std::vector<std::string> names(const std::vector<UIVolumeEntry>& list) {
  std::vector<std::string> out;
  for (const UIVolumeEntry& v : list) out.push_back(v.volumeName.value_or(""));
  return out;
}

// volumeText gets its words through a function like this one. Returning the key unchanged keeps
// the expected texts in English.
QString english(const char* text) { return QString::fromUtf8(text); }

TEST(SpeedTestModel, OffersMountedVolumesInDiskOrderAndNamesThem) {
  // Volumes without a mount point drop out, and the disk that has no other volume leaves no gap
  // between B and C.
  const std::vector<UIDiskEntry> disks{disk({volume("A", "/Volumes/A", true), volume("Off", ""), volume("B", "/Volumes/B", true)}),
                                       disk({volume("Gone", "")}),
                                       disk({volume("C", "/")})};
  EXPECT_EQ(names(getVolumeEntriesFromDiskEntries(disks)), (std::vector<std::string>{"A", "B", "C"}));

  UIVolumeEntry backup = volume("Backup", "/Volumes/Backup", true);
  // Sizes count in thousands: 500'000'000'000 is 500 GB, and 1'234'567'890 below is cut to two
  // decimals, 1.23 GB.
  backup.totalSize = 500'000'000'000;
  backup.parentName = "USB Drive";
  EXPECT_EQ(volumeText(backup, english), "Backup (External Disk, 500 GB, USB Drive)");
  UIVolumeEntry data = volume("Data", "/");
  data.totalSize = 1'234'567'890;
  // Without a parent name its place stays empty, but the comma before it remains.
  data.parentName.reset();
  EXPECT_EQ(volumeText(data, english), "Data (Internal Disk, 1.23 GB, )");
}

TEST(SpeedTestModel, KeepsTheChosenVolumeByItsFirstNamesake) {
  const std::vector<UIVolumeEntry> list{volume("A", "/a"), volume("Twin", "/t1"), volume("Twin", "/t2")};
  // Only the name is compared: the mount point matches neither twin, and the first of them, index
  // 1, is taken.
  EXPECT_EQ(getLastSelectedVolumeEntry(volume("Twin", "/elsewhere"), list), std::optional<size_t>(1));
  EXPECT_EQ(getLastSelectedVolumeEntry(volume("Gone", "/g"), list), std::nullopt);
}

TEST(SpeedTestModel, TaskTakesTheSizesWithoutBlanksAndTheStepSettingsOfTheDiskKind) {
  vc::UserDefaults store(nullptr);
  Defaults defaults(store);
  // The number in a key is the step: 1 is sequential read, 4 is random write. Random read, which
  // is not set here, shows the default queue size of 8.
  defaults.set(DefaultsKeys::queueSizeValue1, 32);
  defaults.set(DefaultsKeys::workerThreadsValue4, 4);
  struct Case {
    const char* type;
    int32_t set;
  };
  // Only the lower-case "ssd" selects set 2; other spellings, other kinds and an empty type get
  // set 1. The stored settings reach whichever set is in use, so the checks below are the same for
  // all cases.
  for (const Case& c : {Case{"ssd", 2}, Case{"SSD", 1}, Case{"hdd", 1}, Case{"", 1}}) {
    SCOPED_TRACE(c.type);
    // An empty name goes into the task as "Unknown".
    UIVolumeEntry v = volume("", "/Volumes/X");
    v.parentType = c.type;
    v.bEncrypted = true;
    const DiskPerfTaskParam task = makeTaskParam(v, "2 GB", "4 KB", defaults);
    EXPECT_EQ(task.strTestDataLen, "2GB");
    EXPECT_EQ(task.strTestDataBlockLen, "4KB");
    EXPECT_EQ(task.iUseParamType, c.set);
    EXPECT_EQ(task.usedParam().seqRead.iQueueSize, 32);
    EXPECT_EQ(task.usedParam().randomRead.iQueueSize, 8);
    EXPECT_EQ(task.usedParam().randomWrite.iThreadCount, 4);
    EXPECT_EQ(task.diskPerfEntry->volumeName, "Unknown");
    EXPECT_TRUE(task.diskPerfEntry->bEncrypted);
    // The encrypted flag is carried over without any password.
    EXPECT_FALSE(task.diskPerfEntry->decrptPwd);
  }
}

TEST(SpeedTestModel, GaugeRatioGrowsATenthPerFactorOfTen) {
  struct Case {
    const char* text;
    double ratio;
  };
  // The ratio is (log10(value) + 1) / 10: 250 has the logarithm 2.398 and gives 0.3398. A text
  // that is no number gives 0, while a number for which the formula yields nothing above 0, such
  // as 0.05, gives 0.1.
  for (const Case& c : {Case{"abc", 0}, Case{"", 0}, Case{"12x", 0}, Case{"0.05", 0.1}, Case{"0", 0.1},
                        Case{"-3", 0.1}, Case{"nan", 0.1}, Case{"0.5", 0.0699}, Case{"1", 0.1}, Case{"250", 0.3398},
                        Case{"1500", 0.4176}, Case{"1000000000", 1.0}}) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(getMetricRadio(QString::fromLatin1(c.text)), c.ratio, 1e-4);
  }
  // There is no upper cap: 1e10 gives (10 + 1) / 10 = 1.1, so a user of the ratio must cope with
  // more than 1.
  EXPECT_GT(getMetricRadio("1e10"), 1.0);
}

TEST(SpeedTestModel, ProgressPictureAndLanguageSizes) {
  struct Frame {
    double progress;
    int frame;
  };
  // There are twenty pictures, one per 5 percent, chosen by rounding and held within 1 to 20: 37.5
  // / 5 = 7.5 gives 8, while 2.4 / 5 = 0.48 rounds to 0 and is raised to 1.
  for (const Frame& f : {Frame{-5, 1}, Frame{0, 1}, Frame{2.4, 1}, Frame{2.5, 1}, Frame{7.5, 2}, Frame{37.5, 8},
                         Frame{97.4, 19}, Frame{97.5, 20}, Frame{150, 20}})
    EXPECT_EQ(getAnimationImageName(f.progress), QStringLiteral("icon_speed_progress_%1").arg(f.frame)) << f.progress;
  struct Language {
    const char* code;
    int value;
    int speed;
  };
  // The two sizes vary independently: French shrinks only the value text, German both, and Korean
  // keeps the sizes of English.
  for (const Language& l : {Language{"en", 20, 16}, Language{"de", 17, 12}, Language{"fr", 17, 16},
                            Language{"pt-PT", 19, 16}, Language{"ko", 20, 16}}) {
    EXPECT_EQ(valueTextFontSize(l.code), l.value) << l.code;
    EXPECT_EQ(speedLabelFontSize(l.code), l.speed) << l.code;
  }
}

TEST(SpeedTestModel, StartCaptionShrinksToFitAndStopsAtTwelve) {
  EXPECT_EQ(startLabelFontSize(QString()), 30);
  EXPECT_EQ(startLabelFontSize("Start"), 30);
  // The fitted size depends on the font of the machine, so only its limits are checked.
  const int fitted = startLabelFontSize("Vorbereitung");
  EXPECT_LT(fitted, 30);
  EXPECT_GE(fitted, 12);
  // Sixty wide letters cannot fit at any allowed size, so the search ends at the lower limit.
  EXPECT_EQ(startLabelFontSize(QString(60, QLatin1Char('W'))), 12);
}

TEST(SpeedTestModel, ResultReportCarriesTheShownTexts) {
  ScoreTexts scores;
  // Every step starts without data and only the first is filled, so the last check proves that the
  // placeholder text is sent as it stands.
  for (auto& step : scores) step = {"NO DATA", "NO DATA", "NO DATA"};
  scores[0] = {"1843.27", "1843.27", "4.34"};
  const auto json = nlohmann::json::parse(resultReportAttribute("disk4s1", "USB", "failed", 125.456, scores));
  EXPECT_EQ(json["driver"], "disk4s1");
  EXPECT_EQ(json["driver_type"], "USB");
  EXPECT_EQ(json["result"], "failed");
  // The time is sent as text, rounded to two decimals.
  EXPECT_EQ(json["time_used"], "125.46");
  ASSERT_EQ(json["score"].size(), 4u);
  // Entry 0 belongs to step 1. Each entry wraps its three texts in an object named after the step,
  // so a reader needs both the index and the name.
  EXPECT_EQ(json["score"][0]["seq_read"]["speed"], "1843.27");
  EXPECT_EQ(json["score"][0]["seq_read"]["delay"], "4.34");
  EXPECT_EQ(json["score"][3]["rnd_write"]["io"], "NO DATA");
}

// ---- the cell views ------------------------------------------------------------------

TEST(SpeedTestProgressView, FilledPartSitsOnTheBottomEdgeAndFollowsTheRatio) {
  const QRectF bounds(0, 0, 200, 56);
  // Half of 200 is the width 100, and a bar 10 high within 56 starts at 46.
  EXPECT_EQ(SpeedTestProgressView::filledRect(bounds, 0.5, 10), QRectF(0, 46, 100, 10));
  // The ratio is not limited here either: 1.5 gives 300, wider than the bounds.
  EXPECT_EQ(SpeedTestProgressView::filledRect(bounds, 1.5, 56), QRectF(0, 0, 300, 56));

  SpeedTestProgressView bar(QRect(0, 0, 200, 20));
  // The bar height starts out as the height of the view, so the fill covers it from top to bottom.
  EXPECT_EQ(bar.customHeight, 20);
  bar.topRightRadius = bar.bottomRightRadius = 0;
  bar.setBgColor(QColor("#F2F4F5"));
  bar.setProgressColor(QColor("#81D66F"));
  bar.setProgress(0.5, false);
  QImage image = vctest::renderWidget(bar);
  // Half of 200 puts the border at x = 100; the two samples lie 50 to either side of it, clear of
  // blurred edges.
  EXPECT_EQ(vctest::colorAt(image, QPoint(50, 10)), "#81D66F");
  EXPECT_EQ(vctest::colorAt(image, QPoint(150, 10)), "#F2F4F5");
  bar.setProgress(0, false);
  image = vctest::renderWidget(bar);
  // With a ratio of 0 not even the first pixels are filled.
  EXPECT_EQ(vctest::colorAt(image, QPoint(2, 10)), "#F2F4F5");
}

TEST(SpeedTestProgressView, RoundedPathOffsetsEdgesByEveryRadius) {
  // A radius of 0 or below draws no curve but still shortens its edges.
  const QPainterPath square = SpeedTestProgressView::createRoundedRectPath(QRectF(0, 0, 100, 40), 0, 0, 0, 0);
  EXPECT_EQ(square.boundingRect(), QRectF(0, 0, 100, 40));
  EXPECT_TRUE(square.contains(QPointF(99, 39)));
  // Only the right-hand corners get a radius, 16 and 30, so both points near the left edge must
  // stay inside.
  const QPainterPath cut = SpeedTestProgressView::createRoundedRectPath(QRectF(0, 0, 100, 40), 0, 16, 0, 30);
  EXPECT_FALSE(cut.contains(QPointF(99, 1)));   // top-right corner cut
  EXPECT_FALSE(cut.contains(QPointF(98, 38)));  // bottom-right corner cut
  EXPECT_TRUE(cut.contains(QPointF(1, 1)));
  EXPECT_TRUE(cut.contains(QPointF(1, 39)));
}

TEST(SpeedTestCellViews, PanelAndTextSwitchTheirLookWithHasData) {
  SpeedTestDataBgView panel;
  EXPECT_EQ(panel.currentColor(), QColor("#F2F4F5"));
  panel.setHasDataBgColor(QColor("#DBE7F7"));
  // Setting the colour for data alone changes nothing; the panel takes it up once hasData is true.
  EXPECT_EQ(panel.currentColor(), QColor("#F2F4F5"));
  panel.setHasData(true);
  EXPECT_EQ(panel.currentColor(), QColor("#DBE7F7"));

  SpeedTestDataTextField text;
  EXPECT_EQ(text.textColor(), QColor("#D9D9D9"));
  text.setHasDataTextColor(QColor("#216C12"));
  QFont small = text.font();
  small.setPixelSize(17);
  // This font holds only while there is no data. With data the text goes back to 20 pixels,
  // together with its other colour.
  text.setNoDataFont(small);
  EXPECT_EQ(text.textColor(), QColor("#D9D9D9"));
  EXPECT_EQ(text.font().pixelSize(), 17);
  text.setHasData(true);
  EXPECT_EQ(text.textColor(), QColor("#216C12"));
  EXPECT_EQ(text.font().pixelSize(), 20);
}

}  // namespace
