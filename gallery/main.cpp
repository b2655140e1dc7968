// volcraft-gallery OUT [--languages=de,ja]: every registered control and
// screen in its named states, as PNG files in OUT plus an index (see
// GalleryRenderer.h). Always on the offscreen platform, at a fixed 1x scale,
// in Inter, with settings of its own (never the user's), so the pictures are
// the same on every machine.
//
// The pictures are in English. OUT/text-fit.txt lists each label and button
// whose text is cut or shortened (see TextFit.h). Each language of
// --languages is rendered again into OUT/<code>/ (all but the pictures and
// animations, which hold no text) with its own text-fit.txt; and
// OUT/text-fit-languages.txt lists, per screen and language, what is cut or
// shortened there but not in English.
// Exit status 0 when every entry was written, 1 when one failed, 2 on misuse.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "Shared/Defaults.h"
#include "Shared/InterfaceLanguage.h"
#include "Shared/LanguageTable.h"
#include "GalleryLanguage.h"
#include "GalleryRegistry.h"
#include "GalleryRenderer.h"
#include "Kit/ApplicationLook.h"
#include "Kit/QtMainQueue.h"
#include "Platform/NotificationCenter.h"
#include "TextFit.h"

namespace {

// The findings of a run by entry; a window inspected again (an image entry
// paints its windows more than once) replaces what it showed before.
struct FitRun {
  std::map<QString, std::map<QString, TextFitFinding>> byPath;

  QStringList lines() const {
    QStringList out;
    for (const auto& [path, findings] : byPath)
      for (const auto& [key, f] : findings) out << textFitLine(path, f);
    return out;
  }
};

GalleryOptions inspecting(FitRun& run) {
  GalleryOptions options;
  options.inspect = [&run](const QString& path, QWidget& widget) {
    for (const TextFitFinding& f : textFitFindings(widget)) run.byPath[path][f.key()] = f;
  };
  return options;
}

bool writeLines(const QString& path, const QStringList& lines) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = (lines.join(QLatin1Char('\n')) + (lines.isEmpty() ? "" : "\n")).toUtf8();
  return f.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  QStringList languages;
  const QLatin1String languagesOption("--languages=");
  bool usable = argc >= 2 && argc <= 3 && argv[1][0] != '\0' && argv[1][0] != '-';
  if (usable && argc == 3) {
    const QString option = QString::fromLocal8Bit(argv[2]);
    usable = option.startsWith(languagesOption);
    languages = option.mid(languagesOption.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& code : languages) {
      usable = usable && code != QLatin1String("en") &&
               std::find(languageCodes().begin(), languageCodes().end(), code) != languageCodes().end();
    }
  }
  if (!usable) {
    std::fprintf(stderr, "usage: volcraft-gallery OUT [--languages=de,ja]\n");
    return 2;
  }
  QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();

  // Settings, logs and data of this run live in a folder of its own.
  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "volcraft-gallery: cannot make a temporary folder\n");
    return 1;
  }
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
    qputenv(var, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(var)));
  }
  // Its runtime folder too: the single-instance socket and the web engine's
  // files must not meet another gallery's or a test's running beside it.
  const QString runtime = home.path() + QStringLiteral("/XDG_RUNTIME_DIR");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The web engine's sandbox refuses to run as root.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  vc::kit::ApplicationLook::prepare();
  QApplication app(argc, argv);
  if (!vc::kit::ApplicationLook::apply()) return 1;
  vc::kit::QtMainQueue::install();

  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "volcraft-gallery: cannot make %s\n", qPrintable(out));
    return 1;
  }
  GalleryRegistry::instance().collect();
  FitRun english;
  GalleryReport report = renderGallery(GalleryRegistry::instance(), out, inspecting(english));
  if (!writeLines(out + QStringLiteral("/text-fit.txt"), english.lines())) report.failures << QStringLiteral("text-fit.txt: cannot write");
  std::printf("volcraft-gallery: %d pictures in %s, %d texts cut or shortened\n", report.written, qPrintable(out),
              int(english.lines().size()));

  QStringList beyondEnglish;
  for (const QString& code : languages) {
    const auto at = std::find(languageCodes().begin(), languageCodes().end(), code);
    InterfaceLanguage::select(int(at - languageCodes().begin()), Defaults::standard(),
                              vc::NotificationCenter::defaultCenter());
    GalleryLanguage::followAll();
    FitRun run;
    GalleryOptions options = inspecting(run);
    options.skipGroups = {QStringLiteral("animations"), QStringLiteral("images")};
    const QString folder = out + QLatin1Char('/') + code;
    const GalleryReport r = renderGallery(GalleryRegistry::instance(), folder, options);
    for (const QString& failure : r.failures) report.failures << code + QStringLiteral(": ") + failure;
    if (!writeLines(folder + QStringLiteral("/text-fit.txt"), run.lines())) report.failures << code + QStringLiteral("/text-fit.txt: cannot write");
    int beyond = 0;
    for (const auto& [path, findings] : run.byPath) {
      for (const auto& [key, f] : findings) {
        if (english.byPath[path].count(key)) continue;
        beyondEnglish << code + QLatin1Char('\t') + textFitLine(path, f);
        ++beyond;
      }
    }
    std::printf("volcraft-gallery: %s: %d pictures in %s, %d texts cut or shortened, %d of them not in English\n",
                qPrintable(code), r.written, qPrintable(folder), int(run.lines().size()), beyond);
  }
  InterfaceLanguage::select(1, Defaults::standard(), vc::NotificationCenter::defaultCenter());
  if (!languages.isEmpty() && !writeLines(out + QStringLiteral("/text-fit-languages.txt"), beyondEnglish))
    report.failures << QStringLiteral("text-fit-languages.txt: cannot write");
  for (const QString& failure : report.failures) std::fprintf(stderr, "volcraft-gallery: %s\n", qPrintable(failure));
  return report.failures.isEmpty() && report.written > 0 ? 0 : 1;
}
