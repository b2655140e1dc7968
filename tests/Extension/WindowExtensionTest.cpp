/*
 * Tests window buttons, dragging and placement, the opening of addresses, paths and apps, and
 * alerts with tagged buttons. Windows are real widgets driven by simulated input. A
 * RecordingWorkspace stands in for the desktop, so requests to open something are only noted in
 * its lists, and refusals are read from captured standard output.
 */
#include "Extension/AlertExtension.h"
#include "Extension/ApplicationExtension.h"
#include "Extension/WindowExtension.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "Kit/Simulate.h"
#include "Platform/Workspace.h"

namespace {

// Masks out the three button hints, so that other window flags do not affect the comparisons.
constexpr auto kButtons = Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;

TEST(WindowExtension, HidingAndShowingTheTitleBarButtons) {
  QWidget window;
  hideAllButton(&window, true);
  EXPECT_EQ(window.windowFlags() & kButtons, Qt::WindowFlags());
  hideAllButton(&window, false);
  EXPECT_EQ(window.windowFlags() & kButtons, kButtons);
  hideZoomButton(&window, true);
  EXPECT_EQ(window.windowFlags() & kButtons, Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

  // A window that never had a zoom button must not gain one when its buttons are shown again, so
  // hiding has to keep what was there.
  QWidget noZoom(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                              Qt::WindowMinimizeButtonHint);
  hideAllButton(&noZoom, true);
  EXPECT_EQ(noZoom.windowFlags() & kButtons, Qt::WindowFlags());
  hideAllButton(&noZoom, false);
  EXPECT_EQ(noZoom.windowFlags() & kButtons, Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
}

TEST(WindowExtension, APressOnTheBackgroundDragsAMovableWindow) {
  QWidget window;
  window.resize(200, 100);
  window.move(100, 100);
  window.show();
  canMovable(&window, true);
  EXPECT_TRUE(isMovableByBackground(&window));
  // Taken after show(), and compared as a difference, so the result does not depend on where the
  // window really was placed.
  QPoint before = window.pos();
  vc::kit::Simulate::press(&window, QPoint(10, 10));
  // The left button is given as held, not as the cause of the event, as in a real drag. From the
  // press at (10, 10) to (40, 30) the window must follow by (30, 20).
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), window.mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &move);
  vc::kit::Simulate::release(&window, QPoint(40, 30));
  EXPECT_EQ(window.pos(), before + QPoint(30, 20));
  canMovable(&window, false);
  EXPECT_FALSE(isMovableByBackground(&window));
}

TEST(WindowExtension, TitleBarStripAndPlacement) {
  // The layout area starts at 28, so the strip above it is the title bar: y = 5 is inside, y = 40
  // is not. A layout that fills the content view leaves no strip.
  QRect layout(0, 28, 400, 272);  // the content view is 300 high
  EXPECT_TRUE(isPointInTitleBar(layout, 300, QPointF(10, 5)));
  EXPECT_FALSE(isPointInTitleBar(layout, 300, QPointF(10, 40)));
  EXPECT_FALSE(isPointInTitleBar(QRect(0, 0, 400, 300), 300, QPointF(10, 0)));

  QWidget window;
  show(&window, QPoint(30, 40), QSize(300, 200));
  EXPECT_EQ(window.size(), QSize(300, 200));
  EXPECT_EQ(window.pos(), QPoint(30, 40));
  EXPECT_TRUE(window.isVisible());
  closeWindow(&window);
  EXPECT_FALSE(window.isVisible());
}

TEST(Application, OnlyWebAddressesAreOpenedAndOthersAreRefusedAloud) {
  vc::RecordingWorkspace workspace;
  // Covers an empty text, foreign schemes, a web scheme without a host and plain words; each must
  // be refused with a message and reach no workspace.
  for (const char* refused : {"", "javascript:alert(1)", "file:///etc/passwd", "ftp://example.org/x",
                              "x-apple.systempreferences:com.apple.preference.security", "https://", "not a url"}) {
    testing::internal::CaptureStdout();
    Application::openBrower(QString::fromUtf8(refused), workspace);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("not opened"), std::string::npos) << refused;
    EXPECT_EQ(said.find("passwd"), std::string::npos) << "the address itself is not logged";
  }
  EXPECT_TRUE(workspace.opened.empty());
  Application::openBrower("https://support.example.org/guide?x=1", workspace);
  // The scheme is matched regardless of case, and the address is handed on as written.
  Application::openBrower("HTTP://example.org", workspace);
  EXPECT_EQ(workspace.opened, (std::vector<std::string>{"https://support.example.org/guide?x=1", "HTTP://example.org"}));

  Application::openPathInFinder(std::nullopt, workspace);
  // Neither a missing nor an empty path is passed on; only "/" reaches the workspace.
  Application::openPathInFinder(QString(), workspace);
  Application::openPathInFinder(QStringLiteral("/"), workspace);
  EXPECT_EQ(workspace.openedFiles, std::vector<std::string>{"/"});

  testing::internal::CaptureStdout();
  Application::openAppWithBundleIdentifier("com.example.Tool");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "App not found\n");
  EXPECT_FALSE(Application::isInstalledApp("com.example.Tool"));
  EXPECT_FALSE(Application::appsVersion().first.isEmpty());
}

TEST(Alert, ButtonsAreTaggedInListOrderAndTheSheetReportsThePressedOne) {
  auto box = Alert::make("Title", "Message", {{"Yes", true}, {"No"}, {"Later"}}, new QLabel("extra"), true);
  std::vector<int> tags;
  for (QAbstractButton* b : box->buttons()) tags.push_back(Alert::tagOf(b));
  // Sorted because buttons() need not return them in the order they were listed.
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(tags, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(box->iconPixmap().isNull());
  EXPECT_TRUE(box->findChild<QLabel*>() != nullptr);

  QWidget window;
  window.show();
  int response = 0;
  // The call returns while the sheet is still open; the answer arrives through the callback once a
  // button is clicked.
  Alert::showWarningAlert(&window, "Title", "Message", {{"Yes"}, {"No"}}, nullptr, [&](int r) { response = r; });
  auto* sheet = window.findChild<QMessageBox*>();
  ASSERT_TRUE(sheet);
  // Window modal: the sheet blocks its own window, not the whole application.
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  for (QAbstractButton* b : sheet->buttons()) {
    if (b->text() == "No") b->click();
  }
  // "No" is second in the list, so its tag of 1 is added to the first button's code.
  EXPECT_EQ(response, kAlertFirstButtonReturn + 1);
}

}  // namespace
