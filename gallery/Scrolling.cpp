// The scrollers and scroll views over a list of lines.
#include <QPainter>

#include "Shared/AppConstants.h"
#include "Stage.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "GalleryRegistry.h"
#include "Kit/Nib.h"
#include "Kit/View.h"
#include "View/CanGestureScrollView.h"
#include "View/ClearBackgroudScroller.h"
#include "View/NoScrollerScrollView.h"
#include "View/SideBarScrollView.h"
#include "View/TransparentScroller.h"

namespace {

// QLatin1String does not copy the characters, so the string must outlive the call, as literals do.
QColor hex(const char* h) { return colorWithHex(QLatin1String(h)); }

// A document of numbered lines, `width` wide.
class Lines : public vc::kit::View {
 public:
  // The height follows from the count at 28 a line: 20 lines make 560, well over the 180 of the
  // stage, so there is something to scroll. draw() uses the same 28, so change both together.
  Lines(int count, int width, QColor ground) : count_(count), ground_(ground) { setFixedSize(width, count * 28); }

 protected:
  void draw(QPainter& p) override {
    p.fillRect(rect(), ground_);
    p.setFont(sfProFont(13));
    for (int i = 0; i < count_; ++i) {
      QRect line(12, i * 28, width() - 24, 28);
      p.setPen(hex(AppConstants::blackColorHex));
      p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Volume %1").arg(i + 1));
      p.setPen(hex("#E4E9F0"));
      // The bottom of a QRect is its last row inside, so the rule stays within its own line: at y
      // = 27 for the first one, with the second line starting at 28.
      p.drawLine(line.bottomLeft(), line.bottomRight());
    }
  }

 private:
  int count_;
  QColor ground_;
};

// Gives the view its Lines and returns the same pointer with its own type, so that a caller can go
// on with methods of that class, such as handlePan.
template <class V>
V* scrolled(V* view, int lines, QColor ground = Qt::white, int width = 220) {
  view->setWidget(new Lines(lines, width, ground));
  return view;
}

std::unique_ptr<QWidget> transparent(bool faded) {
  auto* view = scrolled(new vc::kit::ScrollView, 20);
  view->setBorderType(vc::kit::ScrollView::BorderType::none);
  auto* scroller = new TransparentScroller;
  view->setVerticalScroller(scroller);
  // 120 falls inside the fifth line, which runs from 112 to 139, so the top line is cut and the
  // view is plainly scrolled.
  view->setBoundsOrigin(QPoint(0, 120));
  // Comes after the scroller is installed and the view is scrolled, so that neither step follows
  // the fade.
  if (faded) scroller->showScroller(false);
  return stage(view, QSize(240, 180));
}

std::unique_ptr<QWidget> noScroller() {
  auto* view = scrolled(new NoScrollerScrollView, 20, hex("#F3F8FA"));
  view->setBoundsOrigin(QPoint(0, 120));
  return stage(view, QSize(240, 180), hex("#F3F8FA"));
}

std::unique_ptr<QWidget> clearScroller() {
  auto* view = scrolled(new vc::kit::ScrollView, 20);
  view->setScrollerStyle(vc::kit::ScrollView::ScrollerStyle::legacy);
  view->setBorderType(vc::kit::ScrollView::BorderType::none);
  view->setVerticalScroller(new ClearBackgroudScroller);
  view->setBoundsOrigin(QPoint(0, 200));
  return stage(view, QSize(240, 180));
}

std::unique_ptr<QWidget> sideBarScroll() {
  // The same colour goes to the lines, the view and the stage, so no edge shows where the 240 wide
  // document ends inside the 250 wide stage.
  auto* view = scrolled(new SideBarScrollView, 24, hex(AppConstants::sidebarBgHex), 240);
  view->setBorderType(vc::kit::ScrollView::BorderType::none);
  view->setBackgroundColor(hex(AppConstants::sidebarBgHex));
  view->setBoundsOrigin(QPoint(0, 60));
  return stage(view, QSize(250, 220), hex(AppConstants::sidebarBgHex));
}

std::unique_ptr<QWidget> panned() {
  // 420 wide and 30 * 28 = 840 high, larger than the stage both ways, so the pan has room on both
  // axes.
  auto* view = scrolled(new CanGestureScrollView, 30, Qt::white, 420);
  view->setBorderType(vc::kit::ScrollView::BorderType::none);
  // The view is made with new and not from a nib, so this step is run by hand, before the pan.
  vc::kit::awakeFromNib({view});
  view->handlePan(QPointF(-120, -300));
  return stage(view, QSize(240, 180));
}

GalleryRegistration scrolling([](GalleryRegistry& r) {
  r.add("controls/TransparentScroller/shown", [] { return transparent(false); });
  r.add("controls/TransparentScroller/faded-out", [] { return transparent(true); });
  r.add("controls/NoScrollerScrollView/scrolled", noScroller);
  r.add("controls/ClearBackgroudScroller/legacy", clearScroller);
  r.add("controls/SideBarScrollView/scrolled", sideBarScroll);
  r.add("controls/CanGestureScrollView/panned", panned);
});

}  // namespace
