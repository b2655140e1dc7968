// ModelCheck: QAbstractItemModelTester over a model for as long as the
// check lives; every complaint of the tester fails the running test.
#pragma once

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace vctest {

// Qt's message handler is a plain function pointer without an object, so the complaints and the
// former handler are static and shared by all checks: one check must end before the next begins.
class ModelCheck {
 public:
  explicit ModelCheck(QAbstractItemModel* model) {
    complaints().clear();
    // Installed before the tester exists, because the tester already checks the model in its
    // constructor.
    previous() = qInstallMessageHandler(&ModelCheck::handler);
    tester_ = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
  }
  ~ModelCheck() {
    // The tester goes first, while its messages still reach handler.
    tester_.reset();
    qInstallMessageHandler(previous());
    EXPECT_TRUE(complaints().isEmpty()) << complaints().join(QLatin1Char('\n')).toStdString();
  }
  ModelCheck(const ModelCheck&) = delete;
  ModelCheck& operator=(const ModelCheck&) = delete;

 private:
  static QStringList& complaints() {
    static QStringList list;
    return list;
  }
  static QtMessageHandler& previous() {
    static QtMessageHandler handler = nullptr;
    return handler;
  }
  static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && QLatin1String(context.category) == QLatin1String("qt.modeltest")) {
      // Debug messages of the tester are dropped; other categories go on to the former handler.
      if (type != QtDebugMsg) complaints() << message;
    } else if (previous()) {
      previous()(type, context, message);
    }
  }

  std::unique_ptr<QAbstractItemModelTester> tester_;
};

}  // namespace vctest
