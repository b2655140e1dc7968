// What the dialog tests share: standard output captured while a test step
// runs, the interface language switched as the language menu does, and the
// events of the main thread run until a condition holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Platform/NotificationCenter.h"
#include "support/TempDir.h"

namespace dialogtest {

// Everything written to standard output (file descriptor 1) while it lives.
class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    saved_ = ::dup(1);
    file_ = dir_ / "stdout.txt";
    std::FILE* f = std::fopen(file_.c_str(), "w");
    ::dup2(::fileno(f), 1);
    std::fclose(f);
  }
  ~StdoutCapture() { restore(); }
  std::string text() {
    restore();
    std::ifstream in(file_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
  }
  vctest::TempDir dir_;
  std::string file_;
  int saved_ = -1;
};

// The interface language as the language menu switches it.
inline void switchLanguage(const QString& code) {
  Defaults::standard().set(DefaultsKeys::currentLanguageCode, code);
  vc::NotificationCenter::defaultCenter().post(NotificationName::languageChanged);
}

// Puts English back when a test ends.
struct EnglishAfterwards {
  ~EnglishAfterwards() { switchLanguage(QStringLiteral("en")); }
};

// Runs the main thread's events until `done` holds (false after `ms`).
inline bool waitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(5);
  }
  return true;
}

}  // namespace dialogtest
