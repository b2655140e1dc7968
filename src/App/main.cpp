// volcraft: the application. Start-up (configuration, device model, task
// module, the main window) comes with the application shell; until then it
// opens an empty main window.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

#include "App/AppConstants.h"
#include "Extension/Localize.h"
#include "Kit/ApplicationLook.h"
#include "Kit/QtMainQueue.h"

int main(int argc, char** argv) {
  // Without a display Qt would abort; say what is missing instead.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "volcraft: no display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n");
    return 1;
  }
  vc::kit::ApplicationLook::prepare();
  QApplication app(argc, argv);
  vc::kit::ApplicationLook::apply();
  vc::kit::QtMainQueue::install();

  QWidget window;
  window.setWindowTitle(localize("Tarnwick Volcraft"));
  window.resize(int(AppConstants::mainViewControllerWidth), int(AppConstants::mainViewControllerHeight));
  auto* layout = new QVBoxLayout(&window);
  auto* note = new QLabel(localize("The main window comes with a later version."), &window);
  note->setAlignment(Qt::AlignCenter);
  layout->addWidget(note);
  window.show();
  return app.exec();
}
