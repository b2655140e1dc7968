// The buttons and image views whose face follows the pointer, in their
// states: hover image button and image view, the speed test's start and
// stop button, the package selection button and the main window's feature
// buttons.
#include "Shared/AppConstants.h"
#include "Stage.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/ImageExtension.h"
#include "Extension/ViewExtension.h"
#include "GalleryRegistry.h"
#include "Kit/Bundle.h"
#include "Kit/Simulate.h"
#include "View/AbilityButton.h"
#include "View/BuyButton.h"
#include "View/HoverButton.h"
#include "View/HoverImageView.h"
#include "View/SelectPackageButton.h"

namespace {

namespace Simulate = vc::kit::Simulate;

// Each factory builds one control in code, sets what its state needs and hands it to stage() with
// a fixed size; the registration at the end ties the factories to "controls/<type>/<state>" paths.
// States that come from the pointer are not set in the factory: a prepare step finds the control
// by its type inside the staged widget and simulates the pointer there. So one factory serves the
// normal, hover and pressed pictures of a control, while enabled or selected is a factory
// argument.
QImage named(const char* name) { return vc::kit::Bundle::main().image(QLatin1String(name)); }

// The prepare step is handed the staged widget, not the control, so T has to name the control's
// type for find(). It is a template so that hover<HoverButton> can be passed as a plain function
// to r.add().
template <class T>
void hover(QWidget& w) {
  Simulate::enter(find<T>(w));
}
template <class T>
void press(QWidget& w) {
  // Enter comes before press, as with a real pointer, so the control is already hovered when the
  // button goes down. No release follows, and the picture is taken with it still held.
  Simulate::enter(find<T>(w));
  Simulate::press(find<T>(w));
}
template <class T>
void disabledHover(QWidget& w) {
  // Disabled before the pointer arrives, so the picture shows how an already disabled control
  // answers a hover. The other order would leave a hover begun while it was enabled.
  find<T>(w)->setEnabled(false);
  Simulate::enter(find<T>(w));
}

std::unique_ptr<QWidget> hoverButton() {
  auto* b = new HoverButton(named("icon_system_close_normal"), named("icon_system_close_hover"),
                            named("icon_system_close_pressed"));
  return stage(b, QSize(20, 20));
}

std::unique_ptr<QWidget> menuImage(bool enabled) {
  auto* v = new HoverImageView;
  v->setDefaultImage(named("icon_menu_normal"));
  v->setHoverImage(named("icon_menu_hover"));
  // Two pictures cover the four states: the hover picture is also the pressed one, and the normal
  // picture is also the disabled one.
  v->setPressedImage(named("icon_menu_hover"));
  v->setDisabledImage(named("icon_menu_normal"));
  v->setIsEnable(enabled);
  return stage(v, QSize(16, 16), colorWithHex(QLatin1String(AppConstants::sidebarBgHex)));
}

// `kind` is the common start of the picture names: "icon_start" gives icon_start_normal,
// icon_start_hover and icon_start_press. The fourth picture, for the disabled state, is the normal
// one again.
std::unique_ptr<QWidget> startStop(const char* kind, bool enabled, const QString& title = {}) {
  QString k = QLatin1String(kind);
  // qPrintable() points into a temporary byte array that lives until the end of the full
  // expression, long enough for named() to read it. Kept in a variable for a later statement, the
  // pointer would dangle.
  auto* b = new BuyButton(named(qPrintable(k + "_normal")), named(qPrintable(k + "_hover")),
                          named(qPrintable(k + "_press")), named(qPrintable(k + "_normal")));
  b->titleFont = sfProFont(13);
  b->normalTitleColor = QColor(Qt::white);
  b->disabledTitleColor = QColor(Qt::white);
  b->setCustomTitle(title);
  b->setEnabled(enabled);
  // No nib loads this button, so the call is made by hand, after the title, fonts and colours it
  // may need are in place.
  b->awakeFromNib();
  return stage(b, QSize(120, 120));
}

std::unique_ptr<QWidget> packageButton(bool settings, bool enabled) {
  const QSize size(120, 32);
  // The faces are plain colour images in the order normal, hover, pressed, disabled, made at the
  // full button size. The icon and the title are set separately below.
  auto* b = new SelectPackageButton(createImage(Qt::white, size), createImage(colorWithHex("#EDF4F5"), size),
                                    createImage(colorWithHex("#E0E9EB"), size), createImage(Qt::white, size));
  if (settings) {
    b->normalImageName = QStringLiteral("icon_setting_normal");
    b->disabledImageName = QStringLiteral("icon_setting_disable");
    b->setCustomTitle(QStringLiteral("Settings"));
    b->normalTitleColor = colorWithHex(QLatin1String(AppConstants::normalBlueBgHex));
    b->disabledTitleColor = colorWithHex(QLatin1String(AppConstants::dissableBlueBgHex));
  } else {
    // This branch sets no title colours, so the local installer button keeps the ones its class
    // starts with, and it uses one icon for both enabled and disabled.
    b->normalImageName = QStringLiteral("icon_dmg");
    b->disabledImageName = QStringLiteral("icon_dmg");
    b->setCustomTitle(QStringLiteral("Local installer"));
  }
  b->imageSize = QSize(20, 20);
  b->titleFont = sfProFont(13);
  b->setImage(b->defaultImage);
  b->awakeFromNib();
  b->setEnabled(enabled);
  bevelWithRadius(b, AppConstants::radius6);
  return stage(b, size, colorWithHex("#F3F8FA"));
}

// A feature button styled as the main window styles its four.
AbilityButton* ability(const char* image, const QString& title) {
  // Returned without a parent, so the caller has to pass it on: abilityOne() gives it to stage(),
  // abilityColumn() to its column.
  auto* b = new AbilityButton;
  bevelWithRadius(b, AppConstants::radius6);
  b->imageName = QLatin1String(image);
  b->imageSize = QSize(int(AppConstants::abilityButtonImageWidth), int(AppConstants::abilityButtonImageWidth));
  b->titleFont = sfProFont(13);
  b->titleColor = colorWithHex(QLatin1String(AppConstants::blackColorHex));
  // Transparent when not selected, so the sidebar colour that the callers stage it on shows
  // through.
  b->setNormalBackgroundColor(Qt::transparent);
  b->setHighlightBackgroundColor(colorWithHex(QLatin1String(AppConstants::sidebarCellSelectedBgHex)));
  b->setCustomTitle(title);
  b->setLeftSpace(AppConstants::abilityButtonLeftSpace);
  b->setBetweenSpace(AppConstants::abilityButtonBetweenSpace);
  // abilityOne() stages exactly this size, and the row step of 40 in abilityColumn() is this
  // height plus a gap of 4. A change here has to be made in both.
  b->resize(260, 36);
  b->awakeFromNib();
  return b;
}

std::unique_ptr<QWidget> abilityOne(bool on, const QString& title = QStringLiteral("Clone")) {
  AbilityButton* b = ability("icon_leftbar_clone_normal", title);
  b->setState(on);
  return stage(b, QSize(260, 36), colorWithHex(QLatin1String(AppConstants::sidebarBgHex)));
}

std::unique_ptr<QWidget> abilityColumn() {
  auto* column = new QWidget;
  struct Feature {
    const char* image;
    const char* title;
  } features[] = {{"icon_leftbar_clone_normal", "Clone"},
                  {"icon_leftbar_macos_normal", "macOS Installer Creator"},
                  {"icon_leftbar_speed_normal", "Speed Test"},
                  {"icon_leftbar_pgr_normal", "Duplicate files"}};
  int y = 0;
  for (const Feature& f : features) {
    AbilityButton* b = ability(f.image, QLatin1String(f.title));
    // setParent() moves a widget to (0, 0) of its new parent, so move() has to come after it.
    b->setParent(column);
    b->move(0, y);
    // Rows start at 0, 40, 80 and 120, so this is true for the second one alone and the column
    // shows a single selected feature.
    b->setState(y == 36 + 4);
    y += 40;
  }
  // After four rows y is 160; taking off the gap below the last one leaves 156, which is 4 * 36 +
  // 3 * 4.
  return stage(column, QSize(260, y - 4), colorWithHex(QLatin1String(AppConstants::sidebarBgHex)));
}

// This object is constructed during static initialisation, when no QApplication exists yet and no
// widget may be made. That is why factories are passed as functions and lambdas rather than as
// finished widgets.
GalleryRegistration imageButtons([](GalleryRegistry& r) {
  r.add("controls/HoverButton/normal", hoverButton);
  r.add("controls/HoverButton/hover", hoverButton, hover<HoverButton>);
  r.add("controls/HoverButton/pressed", hoverButton, press<HoverButton>);
  r.add("controls/HoverImageView/normal", [] { return menuImage(true); });
  r.add("controls/HoverImageView/hover", [] { return menuImage(true); }, hover<HoverImageView>);
  r.add("controls/HoverImageView/pressed", [] { return menuImage(true); }, press<HoverImageView>);
  r.add("controls/HoverImageView/disabled", [] { return menuImage(false); });

  r.add("controls/BuyButton/start-normal", [] { return startStop("icon_start", true); });
  r.add("controls/BuyButton/start-hover", [] { return startStop("icon_start", true); }, hover<BuyButton>);
  r.add("controls/BuyButton/start-pressed", [] { return startStop("icon_start", true); }, press<BuyButton>);
  r.add("controls/BuyButton/start-disabled", [] { return startStop("icon_start", false); }, disabledHover<BuyButton>);
  r.add("controls/BuyButton/stop-normal", [] { return startStop("icon_stop", true); });
  r.add("controls/BuyButton/stop-hover", [] { return startStop("icon_stop", true); }, hover<BuyButton>);
  r.add("controls/BuyButton/titled", [] {
    // A title over plain-colour state images, as a screen with no glyph of
    // its own would give it.
    const QSize size(120, 36);
    // Built here rather than through startStop(), because this button has four different faces,
    // including one for disabled, along with its own size, font and rounded corners.
    auto* b = new BuyButton(createImage(colorWithHex(AppConstants::normalBlueBgHex), size),
                            createImage(colorWithHex(AppConstants::hoverBlueBgHex), size),
                            createImage(colorWithHex(AppConstants::pressBlueBgHex), size),
                            createImage(colorWithHex(AppConstants::dissableBlueBgHex), size));
    b->titleFont = sfProMediumFont(13);
    b->normalTitleColor = QColor(Qt::white);
    b->disabledTitleColor = QColor(Qt::white);
    b->setCustomTitle(QStringLiteral("Start"));
    bevelWithRadius(b, AppConstants::radius8);
    b->awakeFromNib();
    return stage(b, size);
  });

  r.add("controls/SelectPackageButton/normal", [] { return packageButton(true, true); });
  r.add("controls/SelectPackageButton/hover", [] { return packageButton(true, true); }, hover<SelectPackageButton>);
  r.add("controls/SelectPackageButton/pressed", [] { return packageButton(true, true); },
        press<SelectPackageButton>);
  r.add("controls/SelectPackageButton/disabled", [] { return packageButton(true, false); });
  r.add("controls/SelectPackageButton/local-package", [] { return packageButton(false, true); });

  r.add("controls/AbilityButton/normal", [] { return abilityOne(false); });
  r.add("controls/AbilityButton/selected", [] { return abilityOne(true); });
  r.add("controls/AbilityButton/long-title", [] {
    return abilityOne(false, QStringLiteral("Make a bootable macOS installer on a USB drive of your choice"));
  });
  r.add("controls/AbilityButton/feature-column", abilityColumn);
});

}  // namespace
