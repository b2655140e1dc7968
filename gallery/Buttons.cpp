// The push buttons: primary, secondary and link, in their states.
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "GalleryRegistry.h"
#include "Kit/Simulate.h"
#include "Stage.h"
#include "View/BorderButton.h"
#include "View/HighLightButton.h"
#include "View/UnderlinedButton.h"

namespace {

namespace Simulate = vc::kit::Simulate;

// The default size in primary() and secondary(). The long titles pass 260 by 32 instead, keeping
// the height and widening only the button.
const QSize kButton(120, 32);
const QString kLong = QStringLiteral("Convert the volume to exFAT now");

// The widget passed in is the stage, not the button, so the button is looked up by its type and
// the pointer is sent to it directly.
template <class B>
void hover(QWidget& w) {
  Simulate::enter(find<B>(w));
}
// The pointer enters before it presses, as a real one must. No release follows, so the button is
// still down when the picture is taken.
template <class B>
void press(QWidget& w) {
  Simulate::enter(find<B>(w));
  Simulate::press(find<B>(w));
}

// The same builder serves all the styled states: enabled and size are settled here, while hover
// and press are applied afterwards to the finished widget.
std::unique_ptr<QWidget> primary(const QString& title, bool enabled = true, QSize size = kButton) {
  auto* b = new HighLightButton;
  applyPrimaryStyle(b, sfProMediumFont(13));
  b->setCustomTitle(title);
  b->setEnabled(enabled);
  return stage(b, size);
}

std::unique_ptr<QWidget> secondary(const QString& title, bool enabled = true, QSize size = kButton) {
  auto* b = new BorderButton;
  applySecondaryStyle(b, sfProFont(13));
  b->setCustomTitle(title);
  b->setEnabled(enabled);
  return stage(b, size);
}

// The pressed look is set directly on the button and not through a simulated pointer, so this
// entry needs no step after the widget is built.
std::unique_ptr<QWidget> link(bool pressed) {
  auto* b = new UnderlinedButton;
  b->setTitleFont(sfProFont(14));
  b->setNormalTitleColor(colorWithHex("#057AFF"));
  b->setHighlightTitleColor(colorWithHex("#195FD8"));
  b->setCustomTitle(QStringLiteral("Privacy Policy"));
  b->setDown(pressed);
  return stage(b);
}

// The titles are locals of this function, so the lambdas capture them by copy. A capture by
// reference would dangle if a picture were made after the function had returned.
GalleryRegistration buttons([](GalleryRegistry& r) {
  const QString yes = QStringLiteral("Yes");
  r.add("controls/HighLightButton/normal", [=] { return primary(yes); });
  r.add("controls/HighLightButton/hover", [=] { return primary(yes); }, hover<HighLightButton>);
  r.add("controls/HighLightButton/pressed", [=] { return primary(yes); }, press<HighLightButton>);
  r.add("controls/HighLightButton/disabled", [=] { return primary(yes, false); });
  r.add("controls/HighLightButton/long-title", [=] { return primary(kLong, true, QSize(260, 32)); });
  // Leaves out applyPrimaryStyle, to show what the button looks like with nothing but a title set.
  r.add("controls/HighLightButton/unstyled", [] {
    auto* b = new HighLightButton;
    b->setCustomTitle(QStringLiteral("Unstyled"));
    return stage(b, kButton, QColor(0x81, 0x84, 0x8A));  // its white title shows on a grey ground
  });
  const QString no = QStringLiteral("No");
  r.add("controls/BorderButton/normal", [=] { return secondary(no); });
  r.add("controls/BorderButton/hover", [=] { return secondary(no); }, hover<BorderButton>);
  r.add("controls/BorderButton/pressed", [=] { return secondary(no); }, press<BorderButton>);
  r.add("controls/BorderButton/disabled", [=] { return secondary(no, false); });
  r.add("controls/BorderButton/long-title", [=] { return secondary(kLong, true, QSize(260, 32)); });
  r.add("controls/UnderlinedButton/normal", [] { return link(false); });
  r.add("controls/UnderlinedButton/pressed", [] { return link(true); });
});

}  // namespace
