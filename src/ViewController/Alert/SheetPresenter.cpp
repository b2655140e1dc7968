#include "ViewController/Alert/SheetPresenter.h"

#include <algorithm>

#include "Shared/Defaults.h"
#include "View/MainWindow.h"
#include "ViewController/Alert/SheetBackdrop.h"
#include "ViewController/Alert/SheetViewController.h"

SheetPresenter::SheetPresenter(Defaults& defaults) : defaults_(defaults) {}

SheetPresenter& SheetPresenter::shared() {
  static SheetPresenter presenter(Defaults::standard());
  return presenter;
}

void SheetPresenter::present(SheetViewController* sheet, QWidget* presenting) {
  if (!sheet || isShowing(sheet)) return;
  QWidget* window = presenting ? presenting->window() : nullptr;
  if (window && sheet->parentWidget() != window) sheet->setParent(window, sheet->windowFlags());
  sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  showing_.emplace_back(sheet);
  connect(sheet, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
  if (window) {
    // Attached under the title-bar area, centred, over the dimmed window.
    const QRect frame = window->geometry();
    const int top = qobject_cast<MainWindow*>(window) ? MainWindow::kTitleBarHeight : 0;
    sheet->setGeometry(frame.x() + (frame.width() - sheet->width()) / 2, frame.y() + top, sheet->width(),
                       sheet->height());
    SheetBackdrop::of(window)->addSheet(sheet);
  }
  sheet->open();
  updateFlag();
}

void SheetPresenter::dismiss(SheetViewController* sheet) {
  if (!sheet || !isShowing(sheet)) return;
  QWidget* window = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
  const bool wasActive = sheet->isActiveWindow();
  forget(sheet);
  sheet->dismissByPresenter();
  sheet->deleteLater();
  // The keys go back to the window the sheet asked about, also where no
  // window manager hands the focus on.
  if (window && wasActive && window->isVisible()) window->activateWindow();
}

int SheetPresenter::showingCount() const {
  return static_cast<int>(std::count_if(showing_.begin(), showing_.end(), [](const auto& s) { return !s.isNull(); }));
}

bool SheetPresenter::isShowing(const SheetViewController* sheet) const {
  const QObject* object = sheet;
  return std::any_of(showing_.begin(), showing_.end(), [object](const auto& s) { return s.data() == object; });
}

void SheetPresenter::forget(const QObject* sheet) {
  std::erase_if(showing_, [sheet](const auto& s) { return s.isNull() || s.data() == sheet; });
  updateFlag();
}

void SheetPresenter::updateFlag() {
  const bool up = showingCount() > 0;
  if (defaults_.get(DefaultsKeys::isAlertShowing) != up) defaults_.set(DefaultsKeys::isAlertShowing, up);
  emit sheetsChanged();
}
