// The installer maker's small views on their own: the USB card's look and
// its name rule, the title-only select button, the grid's live-scroll
// notice, the loading view and the success screen's buttons, captions and
// hints.
#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "Shared/Defaults.h"
#include "Extension/FontExtension.h"
#include "Kit/AnimationView.h"
#include "Kit/Layer.h"
#include "Kit/Simulate.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Tools/TextHelper.h"
#include "View/BorderButton.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/VC/OSInstallerSuccessViewController.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/NoUsbDeviceTipsView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSInstallerLoadingView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/OSListScrollView.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/SelectButton.h"
#include "ViewController/Main/Bottom/OSInstaller/Child/View/USBDeviceViewItem.h"

namespace {

namespace Simulate = vc::kit::Simulate;

QColor rgb(const char* hex) { return QColor(QString::fromLatin1(hex)); }

// Every entry comes out external and under the same identifier, so only the name and the size can
// make two cards differ in these tests.
UIDiskEntry disk(const std::string& name, int64_t size) {
  UIDiskEntry d;
  d.diskIdentifier = "disk4";
  d.diskName = name;
  d.diskSize = size;
  d.isExternal = true;
  return d;
}

// The widget is rendered into an image of its own, so the result does not depend on what lies over
// it on screen. The point is taken as an image pixel, which matches widget coordinates at a device
// pixel ratio of 1.
QColor pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }

TEST(USBDeviceCard, TheNameTakesOneLineOnlyWithRoomToSpareAndTheCardTellsItWhole) {
  // The step lies between 185.9 and 186: a name below 186 wide gets one line of 20, and from 186
  // on it gets two lines, 40. The fractional case shows that the width is not rounded up before it
  // is compared.
  const std::pair<double, int> heights[] = {{0, 20}, {185, 20}, {185.9, 20}, {186, 40}, {400, 40}};
  for (auto [width, height] : heights) EXPECT_EQ(USBDeviceViewItem::nameHeight(width), height) << width;

  USBDeviceViewItem card;
  const QString longName = QStringLiteral("Extreme Portable SSD V2 with a very long vendor name Media");
  // Precondition for the ellipsis check below: the name must be wider than two full lines of 196.
  // With a narrower font it could fit whole, and the test would then fail for a reason that has
  // nothing to do with the card.
  ASSERT_GT(TextHelper::widthOfString(longName, sfProMediumFont(16)), 2 * 196.0);
  card.diskEntry(disk(longName.toStdString(), 999));
  EXPECT_EQ(card.nameHeight(), 40);
  EXPECT_EQ(card.nameLabel()->height(), 40);
  // U+2026 is the single ellipsis character, not three dots. The label holds the cut text, so the
  // tool tip is the place where the full name survives.
  EXPECT_TRUE(card.nameLabel()->text().endsWith(QChar(0x2026))) << card.nameLabel()->text().toStdString();
  EXPECT_EQ(card.toolTip(), longName);
  // 999 is the last size written in bytes. The card's second entry, 1000, reads "1 KB", so the
  // units step by 1000 and not by 1024.
  EXPECT_EQ(card.usageLabel()->text(), "999 B");
  // The same card again for a short name: nothing of the first is left.
  card.diskEntry(disk("KEYS", 1000));
  EXPECT_EQ(card.nameHeight(), 20);
  EXPECT_EQ(card.nameLabel()->height(), 20);
  EXPECT_EQ(card.nameLabel()->text(), "KEYS");
  EXPECT_EQ(card.toolTip(), "KEYS");
  EXPECT_EQ(card.usageLabel()->text(), "1 KB");
  EXPECT_EQ(card.nameLabel()->font().pixelSize(), 16);
  EXPECT_EQ(card.nameLabel()->font().weight(), sfProMediumFont(16).weight());
  EXPECT_EQ(card.nameLabel()->palette().color(QPalette::WindowText), rgb("#1D1D1F"));
}

TEST(USBDeviceCard, TheSelectButtonIsWhiteWithABlackTitleAndTurnsBlueUnderThePointer) {
  USBDeviceViewItem card;
  card.diskEntry(disk("USB 3.2 Flash Drive", 32'000'000'000));
  card.show();
  HighLightButton* select = card.selectButton();
  EXPECT_DOUBLE_EQ(select->layer().cornerRadius(), 6);
  EXPECT_DOUBLE_EQ(select->layer().borderWidth(), 1);
  // rgb() reports the colour as opaque, so this compares only the hue with black. The transparency
  // is checked on the next line, with a tolerance because alpha is stored in steps and 0.2 may not
  // come back exactly.
  EXPECT_EQ(select->layer().borderColor().rgb(), QColor(Qt::black).rgb());
  EXPECT_NEAR(select->layer().borderColor().alphaF(), 0.2, 0.01);
  EXPECT_EQ(select->titleFont()->pixelSize(), 13);
  EXPECT_EQ(select->titleFont()->weight(), sfProFont(13).weight());
  // A point 8 in from the left at half height is past the border of 1 and away from the corners
  // rounded by 6, so it reads the button's plain fill.
  const QPoint inside(8, select->height() / 2);
  EXPECT_EQ(select->titleColor(), rgb("#1D1D1F"));
  EXPECT_EQ(pixel(select, inside), QColor(Qt::white));
  // The steps build on each other: the pointer stays inside from here on, so the press is read on
  // top of the hover state, and the disabled colour at the end has to win over a pointer that is
  // still there.
  Simulate::enter(select, inside);
  EXPECT_EQ(select->titleColor(), QColor(Qt::white));
  EXPECT_EQ(pixel(select, inside), rgb("#3795FF"));
  Simulate::press(select, inside);
  EXPECT_EQ(pixel(select, inside), rgb("#0462CC"));
  int clicks = 0;
  // The handler is attached between press and release, so the count of 1 comes from the release.
  // It counts only when the card hands over itself, which a grid with many cards needs to know
  // which one was chosen.
  card.onSelect = [&](USBDeviceViewItem* item) { clicks += item == &card; };
  Simulate::release(select, inside);
  EXPECT_EQ(clicks, 1);
  select->setEnabled(false);
  EXPECT_EQ(pixel(select, inside), rgb("#B4D7FF"));
}

TEST(SelectButton, DrawsOnlyItsWhiteTitleInTheSystemFontUntilOneIsSet) {
  QWidget back;
  back.resize(120, 40);
  QPalette p;
  // A black ground serves both checks: it shows through a button that paints no fill, and it makes
  // the white title's pixels countable.
  p.setColor(QPalette::Window, Qt::black);
  back.setPalette(p);
  back.setAutoFillBackground(true);
  // The button is a child of the stack widget behind it, which deletes it at the end of the test
  // and also draws it whenever the parent is grabbed.
  auto* button = new SelectButton(&back);
  button->setGeometry(0, 0, 120, 40);
  EXPECT_EQ(button->titleFont().pixelSize(), 13);
  EXPECT_EQ(button->titleFont().family(), QApplication::font().family());
  EXPECT_EQ(back.grab().toImage().pixelColor(2, 2), QColor(Qt::black)) << "no fill of its own";
  button->setCustomTitle(QStringLiteral("Select"));
  button->setCustomFont(sfProBoldFont(20));
  EXPECT_EQ(button->text(), "Select");
  EXPECT_EQ(button->titleFont().pixelSize(), 20);
  const QImage image = back.grab().toImage();
  // Only pure white counts. The smoothed edges of the letters mix with the black ground and are
  // left out, so the limit of 20 is kept low and does not depend on the exact shape of the glyphs.
  int white = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) white += image.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_GT(white, 20) << "the title is drawn in white";
  int clicked = 0;
  QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicked; });
  Simulate::click(button, QPoint(60, 20));
  EXPECT_EQ(clicked, 1);
}

TEST(OSListScrollView, EveryScrollIsAnnouncedAndMostlySidewaysWheelsAreDropped) {
  // The center is declared before the view because the view is given its address; locals are
  // destroyed in reverse order, so the center outlives it.
  vc::NotificationCenter center;
  OSListScrollView view(nullptr, &center);
  std::vector<const OSListScrollView*> notices;
  auto token = center.addObserver(OSListScrollView::kDidLiveScroll, [&](const vc::Notification& n) {
    // A notice without the object is recorded as null, so it fails the comparison with the view
    // instead of being dereferenced here.
    const auto* object = n.get<OSListScrollView*>(OSListScrollView::kObjectKey);
    notices.push_back(object ? *object : nullptr);
  });
  auto* content = new QWidget;
  // A height of 2000 in a view of 200 leaves plenty to scroll, so neither the jump to 120 nor the
  // wheel steps after it are stopped at an end.
  content->resize(300, 2000);
  view.setWidget(content);
  view.resize(300, 200);
  view.show();
  view.setBoundsOrigin(QPoint(0, 120));  // by code
  // This must be an ASSERT, since front() on an empty vector is undefined. It also pins that one
  // change of origin by code gives exactly one notice.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.front(), &view);
  struct Wheel {
    QPoint delta;
    bool scrolls;
  };
  // A wheel is dropped only when its sideways part is strictly the larger: 8 against 3 is dropped,
  // 3 against 8 scrolls, and the tie of 5 and 5 scrolls too.
  for (const Wheel& w : {Wheel{{-8, -3}, false}, Wheel{{-3, -8}, true}, Wheel{{-5, -5}, true}}) {
    const int before = view.boundsOrigin().y();
    const size_t told = notices.size();
    // The factor 15 turns the small numbers into wheel units: -8 becomes -120, one notch in Qt,
    // and -3 becomes -45. The proportion of the two axes, which decides the case, stays the same.
    Simulate::wheel(view.viewport(), w.delta * 15, QPoint(50, 50), true);
    EXPECT_EQ(view.boundsOrigin().y() != before, w.scrolls) << w.delta.x() << "," << w.delta.y();
    // The number of notices per wheel is left open: a scroll needs at least one more than before,
    // and a dropped wheel must add none.
    EXPECT_EQ(notices.size() > told, w.scrolls);
  }
}

TEST(OSInstallerLoadingView, TheAnimationFillsItsBoxOverAClearViewAndLoopsAgainAfterARestart) {
  QWidget host;
  host.resize(800, 400);
  auto* loading = new OSInstallerLoadingView(&host);
  loading->setGeometry(host.rect());
  host.show();
  // The second round starts from a view that was already stopped, so it fails if stopping takes
  // the animation out of its box, hides it for good or loses the loop mode.
  for (int round = 0; round < 2; ++round) {
    loading->startAnimation();
    EXPECT_TRUE(loading->animating());
    EXPECT_EQ(loading->loadingAnimationView()->parentWidget(), loading->loadingBgView());
    EXPECT_EQ(loading->loadingAnimationView()->geometry(), loading->loadingBgView()->rect());
    EXPECT_TRUE(loading->loadingAnimationView()->isVisible());
    EXPECT_EQ(loading->loadingAnimationView()->loopMode(), vc::kit::AnimationView::LoopMode::loop);
    loading->stopAnimation();
    EXPECT_FALSE(loading->animating());
  }
  // The colour may be absent, so it is asserted before it is read. The view needs a colour that is
  // set and fully transparent; leaving it unset is not enough.
  ASSERT_TRUE(loading->layer().backgroundColor());
  EXPECT_EQ(loading->layer().backgroundColor()->alpha(), 0);

  NoUsbDeviceTipsView tips;
  tips.tipsLabel()->setText(QStringLiteral("USB device not found"));
  EXPECT_EQ(tips.tipsLabel()->font().pixelSize(), 16);
  EXPECT_EQ(tips.tipsLabel()->font().weight(), sfProMediumFont(16).weight());
  EXPECT_EQ(tips.tipsLabel()->palette().color(QPalette::WindowText), rgb("#1D1D1F"));
}

// The members' order matters: defaults refers to store, and the screen is given the addresses of
// defaults and center. The screen is declared last and so destroyed first, while everything it
// points to is still there.
class SuccessScreen : public ::testing::Test {
 protected:
  SuccessScreen() : store(nullptr), defaults(store) {
    OSInstallerScreenEnvironment env;
    env.center = &center;
    env.defaults = &defaults;
    // The screen is handed an empty module pointer, so these tests also require it to be built and
    // shown without a device module.
    env.deviceModule = [] { return std::shared_ptr<DeviceModule>(); };
    screen = std::make_unique<OSInstallerSuccessViewController>(env);
    screen->resize(940, 720);
    screen->show();
    // The fixture calls the appearance hooks itself. The destructor's body makes the matching
    // viewWillDisappear() call before any member is destroyed, so the screen can still reach the
    // center and the defaults in it.
    screen->viewWillAppear();
  }
  ~SuccessScreen() override { screen->viewWillDisappear(); }

  vc::UserDefaults store;
  Defaults defaults;
  vc::NotificationCenter center;
  std::unique_ptr<OSInstallerSuccessViewController> screen;
};

TEST_F(SuccessScreen, ContinueHasItsOutlinedLookAndNoAction) {
  BorderButton* button = screen->continueButton();
  EXPECT_EQ(button->customTitle(), "Continue");
  EXPECT_EQ(button->titleFont()->pixelSize(), 12);
  EXPECT_EQ(button->titleFont()->weight(), sfProBoldFont(12).weight());
  EXPECT_EQ(button->titleColor(), rgb("#1D1D1F"));
  EXPECT_EQ(button->normalBackgroundColor(), QColor(Qt::white));
  EXPECT_DOUBLE_EQ(button->cornerRadius(), 12);
  EXPECT_DOUBLE_EQ(button->borderWidth(), 0.5);
  EXPECT_NEAR(button->borderColor().alphaF(), 0.2, 0.01);
  EXPECT_TRUE(button->layer().masksToBounds());
  EXPECT_TRUE(button->isVisible());
  EXPECT_FALSE(button->geometry().intersects(screen->doneButton()->geometry()));
  // The observer is added after the fixture has shown the screen, so whatever was posted while it
  // appeared is not counted; only the click can fill this list.
  std::vector<std::string> posts;
  auto token = center.addObserver("", [&](const vc::Notification& n) { posts.push_back(n.name); });
  Simulate::click(button, QPoint(10, 10));
  EXPECT_TRUE(posts.empty());
}

TEST_F(SuccessScreen, CaptionsAndHintsHaveTheirLookAndLongHintsAreCutWithTheWholeTextAsToolTip) {
  for (QLabel* caption : {screen->machintoshLabel(), screen->installOSLabel(), screen->optionsLabel()}) {
    EXPECT_FALSE(caption->text().isEmpty());
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->font().pixelSize(), 12);
    EXPECT_EQ(caption->font().weight(), sfProMediumFont(12).weight());
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), rgb("#1D1D1F"));
  }
  for (CanTruncatedTextField* hint : {screen->touchIDLabel(), screen->powerLabel()}) {
    EXPECT_EQ(hint->customFont()->pixelSize(), 12);
    EXPECT_EQ(hint->customTextColor(), rgb("#747474"));
    EXPECT_EQ(hint->customAlignment(), Qt::AlignHCenter);
    // The field shows a text that may be cut and keeps the whole one as its tool tip. The two are
    // equal exactly when nothing was cut.
    EXPECT_EQ(hint->text(), hint->toolTip()) << "short enough to stand whole";
  }
  EXPECT_EQ(screen->touchIDLabel()->text(), "Touch ID/Power button");
  // A translation longer than the field is cut.
  const QString longer = QStringLiteral("Hold the power button until the start-up options appear on the screen");
  screen->powerLabel()->setTextWithEllipsis(longer);
  EXPECT_TRUE(screen->powerLabel()->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(screen->powerLabel()->toolTip(), longer);
}

}  // namespace
