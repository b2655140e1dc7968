/*
 * Builds a message box from a list of buttons and turns the button that ended it into a number.
 * The blocking and the window-attached forms both go through make, which stamps each button with
 * its list position; responseFor reads that stamp back once the box has ended. The blocking forms
 * return the number, while the others return at once and hand it to the completion.
 */
#include "Extension/AlertExtension.h"

#include <QGridLayout>
#include <QPixmap>
#include <QPushButton>

#include "Kit/Bundle.h"

namespace Alert {

namespace {

constexpr const char* kTag = "vcAlertTag";
constexpr int kIconSize = 64;

void sheet(QWidget* window, const QString& title, const QString& message, const std::vector<AlertButton>& buttons,
           QWidget* accessoryView, bool warning, Completion completion) {
  // Ownership leaves the unique_ptr here because the box has to outlive this call;
  // WA_DeleteOnClose takes over freeing it.
  QMessageBox* box = make(title, message, buttons, accessoryView, warning, window).release();
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  QObject::connect(box, &QMessageBox::finished, box, [box, completion = std::move(completion)](int) {
    // Calling an empty std::function throws, so the check lets a caller pass no completion.
    if (completion) completion(responseFor(box->clickedButton()));
  });
  box->open();
}

}  // namespace

std::unique_ptr<QMessageBox> make(const QString& title, const QString& message, const std::vector<AlertButton>& buttons,
                                  QWidget* accessoryView, bool warning, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setText(title);
  box->setInformativeText(message);
  if (warning) {
    QImage icon = vc::kit::Bundle::main().image(QStringLiteral("icon_warning"), QSize(kIconSize, kIconSize));
    if (icon.isNull()) {
      box->setIcon(QMessageBox::Warning);
    } else {
      box->setIconPixmap(QPixmap::fromImage(icon));
    }
  } else {
    box->setIcon(QMessageBox::Information);
  }
  int tag = 0;
  for (const AlertButton& b : buttons) {
    QPushButton* button = box->addButton(b.title, QMessageBox::ActionRole);
    // The second button gets tag 1, so pressing it answers 1000 + 1 = 1001.
    button->setProperty(kTag, tag++);
    button->setFocusPolicy(Qt::NoFocus);  // no focus ring
  }
  if (accessoryView) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (grid) {
      // rowCount() is the first row past the existing ones, so the view lands below them and spans
      // the full width. Adding it also makes the box its parent.
      grid->addWidget(accessoryView, grid->rowCount(), 0, 1, grid->columnCount());
    } else {
      accessoryView->setParent(box.get());
    }
  }
  return box;
}

int tagOf(const QAbstractButton* button) {
  if (!button) return -1;
  QVariant tag = button->property(kTag);
  return tag.isValid() ? tag.toInt() : -1;
}

int responseFor(const QAbstractButton* clicked) { return kAlertFirstButtonReturn + tagOf(clicked); }

int showAlert(const QString& title, const QString& message, const std::vector<AlertButton>& buttons,
              QWidget* accessoryView) {
  auto box = make(title, message, buttons, accessoryView, false);
  box->exec();
  // exec() gives an opaque value for custom buttons, so the clicked button is asked instead, while
  // the box is still alive. The accessory view dies with the box on return: the caller's pointer
  // to it is no longer valid then.
  return responseFor(box->clickedButton());
}

void showAlert(QWidget* window, const QString& title, const QString& message, const std::vector<AlertButton>& buttons,
               QWidget* accessoryView, Completion completion) {
  sheet(window, title, message, buttons, accessoryView, false, std::move(completion));
}

int showWarningAlert(const QString& title, const QString& message, const std::vector<AlertButton>& buttons,
                     QWidget* accessoryView) {
  auto box = make(title, message, buttons, accessoryView, true);
  box->exec();
  return responseFor(box->clickedButton());
}

void showWarningAlert(QWidget* window, const QString& title, const QString& message,
                      const std::vector<AlertButton>& buttons, QWidget* accessoryView, Completion completion) {
  sheet(window, title, message, buttons, accessoryView, true, std::move(completion));
}

}  // namespace Alert
