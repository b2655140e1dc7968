/*
 * Checks the interface languages at three levels: the fixed table of codes and names, the JSON
 * string tables, and the lookup of a text in the stored language. The built-in tables are opened
 * as Qt resources, while a python3 script run as a child process judges whether their entries are
 * complete. The lookup tests choose a language by its index, which sets a code and an index in the
 * defaults, and the next localize call follows that choice.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "Shared/AppConstants.h"
#include "Shared/Defaults.h"
#include "Shared/InterfaceLanguage.h"
#include "Shared/LanguageTable.h"
#include "Shared/NotificationNames.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "support/TempDir.h"

namespace {

// The order matters because a language is chosen and stored by its position: 0 is "de" and 3 is
// "fr". A code put in between would change what stored indexes mean.
TEST(LanguageTable, TenLanguagesInMenuOrder) {
  const std::vector<QString> codes = {"de", "en", "es", "fr", "it", "pt-PT", "ko", "ja", "zh-Hant", "zh-Hans"};
  EXPECT_EQ(languageCodes(), codes);
  const std::vector<const char*> names = {"German",   "English", "Spanish",  "French",      "Italian",
                                          "Portuguese", "Korean", "Japanese", "ChineseTrad", "ChineseSimp"};
  ASSERT_EQ(languageMaps().size(), 10u);
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(languageMaps().at(codes[i]), names[i]);
  EXPECT_EQ(languageMaps().count("pt"), 0u);
  // Index and code are two separate defaults, so their default values must name the same language.
  EXPECT_EQ(languageCodes()[size_t(DefaultsKeys::currentLanguageIndex.defaultValue)],
            DefaultsKeys::currentLanguageCode.defaultValue);
}

TEST(LanguageTable, EachLanguageHasATableWhoseKeysAreEnglishTexts) {
  QFile en(":/strings/en.json");
  ASSERT_TRUE(en.open(QIODevice::ReadOnly));
  QJsonObject english = QJsonDocument::fromJson(en.readAll()).object();
  // Text that fails to parse gives an empty object, and the loop below would then pass without
  // checking anything.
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
  }
}

// The strings check: collects the texts the code localises and compares each
// table with them. Its exit code is 0 when nothing is missing or wrong.
struct CheckRun {
  // Stays -1 when the script did not finish normally, which matches neither of the codes 0 and 1
  // the tests expect.
  int exitCode = -1;
  QString output;
};

CheckRun runStringsCheck(const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("python3"), QStringList{QStringLiteral(VC_SOURCE_DIR "/scripts/strings-check")} + arguments);
  // Also false when python3 cannot be started, so that case and a run of over two minutes both
  // give -1 with no output. The QProcess destructor kills a script still running.
  if (!process.waitForFinished(120000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAll())};
}

// ASSERT returns from this helper alone, so after a failed write the calling test goes on with its
// next line.
void writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(content), content.size());
}

TEST(StringsCheck, EveryInterfaceTextHasAnEntryInEveryLanguage) {
  const CheckRun run = runStringsCheck({});
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

// A small source tree with each way a text reaches localize, and tables that
// lack some of them or carry other placeholders.
TEST(StringsCheck, FollowsTheCallSitesAndComparesPlaceholders) {
  vctest::TempDir dir;
  const QString root = QString::fromStdString(dir.path());
  // This source is only text for the script to read. The last two lines of show must not be
  // collected: one call stands in a comment, and the other text never reaches localize.
  writeFile(root + "/src/ViewController/Demo/Demo.cpp", R"cpp(
#include "Extension/Localize.h"
namespace {
constexpr const char* kTitle = "Demo title";
const char* const kRows[] = {"Row one", "Row two"};
QString tr(const char* english) { return localize(english); }
const char* reasonOf(int code) {
  switch (code) {
    case 1: return "First reason";
    default: return "Other reason";
  }
}
}  // namespace
void Demo::show(bool on, int code) {
  label_->setText(localize("Plain \"quoted\" text"));
  button_->setText(localize(on ? "Turn Off" : "Turn On"));
  setWindowTitle(localize(kTitle));
  for (const char* row : kRows) add(localize(row));
  for (const auto& [label, parts] : {std::pair{a_, "Step %d of %d"}}) label->setText(tr(parts));
  tip_->setText(localize(reasonOf(code)));
  health_->setText(localize("Health: #1%@#1 #2%@#2"));
  // localize("Not a call: a comment");
  image_.setText(QStringLiteral("not localised"));
}
)cpp");
  // Texts without placeholders can carry any translation, here "x"; the two with placeholders or
  // markers repeat theirs.
  const QByteArray full = R"({"Plain \"quoted\" text": "x", "Turn Off": "x", "Turn On": "x", "Demo title": "x",
    "Row one": "x", "Row two": "x", "Step %d of %d": "%d / %d", "First reason": "x", "Other reason": "x",
    "Health: #1%@#1 #2%@#2": "#1%@#1 #2%@#2"})";
  for (const char* lang : {"de", "es", "fr", "it", "pt-PT", "ko", "ja", "zh-Hant", "zh-Hans"})
    writeFile(root + "/resources/strings/" + lang + ".json", full);
  writeFile(root + "/resources/strings/en.json", "{}");

  CheckRun run = runStringsCheck({"--root", root, "--json", root + "/out"});
  EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
  QFile literals(root + "/out/literals.json");
  ASSERT_TRUE(literals.open(QIODevice::ReadOnly));
  QStringList texts;
  for (const QJsonValue& v : QJsonDocument::fromJson(literals.readAll()).array())
    texts << v.toObject().value("en").toString();
  // Sorted so that the order in which the script lists its finds does not matter. Ten are
  // expected: one direct, two from the conditional, one constant, two rows, one from the pair, two
  // from the switch and one with markers.
  texts.sort();
  EXPECT_EQ(texts, QStringList({"Demo title", "First reason", "Health: #1%@#1 #2%@#2", "Other reason",
                                "Plain \"quoted\" text", "Row one", "Row two", "Step %d of %d", "Turn Off", "Turn On"}));

  // Entries that are missing or carry other placeholders; positional forms
  // may reorder the values, markers keep their order.
  const struct {
    const char* step;     // the ko entry for "Step %d of %d"; nullptr: none
    const char* health;   // the ko entry for "Health: #1%@#1 #2%@#2"
    const char* finding;  // nullptr: the table is fine
  } cases[] = {
      {"%2$d / %1$d", "#1%@#1 #2%@#2", nullptr},
      {"%d", "#1%@#1 #2%@#2", "'Step %d of %d': placeholders"},
      {"%3$d / %1$d", "#1%@#1 #2%@#2", "'Step %d of %d': placeholders"},
      {"%d / %d", "#2%@#2 #1%@#1", "marker order"},
      {"%d / %d", "#1%@#1 %@", "'Health: #1%@#1 #2%@#2': markers"},
      {nullptr, "#1%@#1 #2%@#2", "1 of 10 missing"},
  };
  const QJsonObject base = QJsonDocument::fromJson(full).object();
  ASSERT_EQ(base.size(), 10);
  // Each case starts from the complete table and rewrites only ko, so a finding comes from that
  // one change. "%2$d / %1$d" uses both values and passes; "%3$d / %1$d" asks for a third value
  // that the English text does not have.
  for (const auto& c : cases) {
    QJsonObject table = base;
    if (c.step) table["Step %d of %d"] = c.step;
    else table.remove("Step %d of %d");
    table["Health: #1%@#1 #2%@#2"] = c.health;
    writeFile(root + "/resources/strings/ko.json", QJsonDocument(table).toJson());
    run = runStringsCheck({"--root", root});
    EXPECT_EQ(run.exitCode, c.finding ? 1 : 0) << (c.step ? c.step : "") << " " << c.health << "\n"
                                               << run.output.toStdString();
    // Exit code 1 alone could come from another finding, so the message must match too.
    if (c.finding) EXPECT_TRUE(run.output.contains(QLatin1String(c.finding))) << run.output.toStdString();
  }
}

// Works on defaults, a centre and a bundle of its own, so the process-wide ones stay as they are.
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
  // The values are checked straight after select, without running an event loop, so the observer
  // has to run within the call. An announcement between the two writes would show one old value.
  ASSERT_TRUE(InterfaceLanguage::select(3, defaults_, center_));
  EXPECT_EQ(codeSeen, "fr");
  EXPECT_EQ(indexSeen, 3);
  EXPECT_EQ(InterfaceLanguage::currentCode(defaults_), "fr");
  // Valid indexes run from 0 to 9. A refused one returns false and leaves the stored "fr" alone.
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
  // Index 1 is "en". The standard defaults are shared by the whole process, so later tests would
  // otherwise start in the last language chosen, index 9.
  InterfaceLanguage::select(1, defaults, vc::NotificationCenter::defaultCenter());
  EXPECT_EQ(localize("Task clash"), "Task clash");
}

}  // namespace
