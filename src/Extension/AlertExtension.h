// A standard alert with a list of buttons: modal, or as a sheet on a window.
// Buttons are added in list order and tagged 0, 1, 2 ... by position; the
// response is kAlertFirstButtonReturn plus the tag of the button pressed
// (kAlertFirstButtonReturn - 1 when the alert is closed without a button).
// The warning forms show the picture "icon_warning".
//
// Threads: main thread only.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

struct AlertButton {
  QString title;
  bool isDefault = false;  // taken and not read: the platform's rule picks the default button
};

inline constexpr int kAlertFirstButtonReturn = 1000;

namespace Alert {

using Completion = std::function<void(int response)>;

// The alert as it is shown; `accessoryView` (may be null) is placed under
// the message and owned by the alert.
std::unique_ptr<QMessageBox> make(const QString& title, const QString& message, const std::vector<AlertButton>& buttons,
                                  QWidget* accessoryView, bool warning, QWidget* parent = nullptr);
// The tag of a button of an alert that `make` built; -1 for none.
int tagOf(const QAbstractButton* button);
// The response of an alert that ended with `clicked`.
int responseFor(const QAbstractButton* clicked);

int showAlert(const QString& title, const QString& message, const std::vector<AlertButton>& buttons,
              QWidget* accessoryView = nullptr);
void showAlert(QWidget* window, const QString& title, const QString& message, const std::vector<AlertButton>& buttons,
               QWidget* accessoryView, Completion completion);
int showWarningAlert(const QString& title, const QString& message, const std::vector<AlertButton>& buttons,
                     QWidget* accessoryView = nullptr);
void showWarningAlert(QWidget* window, const QString& title, const QString& message,
                      const std::vector<AlertButton>& buttons, QWidget* accessoryView, Completion completion);

}  // namespace Alert
