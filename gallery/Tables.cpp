// The shared tables that have a look: the palette of colour constants and
// the rating faces of the feedback form.
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include "Shared/AppConstants.h"
#include "GalleryRegistry.h"
#include "Kit/ApplicationLook.h"
#include "Kit/Bundle.h"
#include "Tools/Emojies.h"

namespace {

namespace look = vc::kit::ApplicationLook;

// Pairs a constant with its own name as text. The name is typed by hand, so renaming a constant
// means changing both.
struct Swatch {
  const char* name;
  const char* hex;
};

// The order here is the order on screen, down the first column and then the second. The 26 entries
// fill two columns of 13 exactly; for more, raise kRows, or the next one falls into a third column
// that the widget has no width for.
constexpr Swatch kPalette[] = {
    {"sidebarBgHex", AppConstants::sidebarBgHex},
    {"sidebarCellSelectedBgHex", AppConstants::sidebarCellSelectedBgHex},
    {"sidebarCellHoverBgHex", AppConstants::sidebarCellHoverBgHex},
    {"sidebarCellFormatTextColorHex", AppConstants::sidebarCellFormatTextColorHex},
    {"sidebarCellFormatBgHex", AppConstants::sidebarCellFormatBgHex},
    {"hoverClickViewNormalBgHex", AppConstants::hoverClickViewNormalBgHex},
    {"hoverClickViewHoverBgHex", AppConstants::hoverClickViewHoverBgHex},
    {"hoverClickViewPressBgHex", AppConstants::hoverClickViewPressBgHex},
    {"normalBlueBgHex", AppConstants::normalBlueBgHex},
    {"hoverBlueBgHex", AppConstants::hoverBlueBgHex},
    {"pressBlueBgHex", AppConstants::pressBlueBgHex},
    {"dissableBlueBgHex", AppConstants::dissableBlueBgHex},
    {"whiteBgHex", AppConstants::whiteBgHex},
    {"blackBgHex", AppConstants::blackBgHex},
    {"grayColorHex", AppConstants::grayColorHex},
    {"redColorHex", AppConstants::redColorHex},
    {"diskInfoBgHex", AppConstants::diskInfoBgHex},
    {"blackColorHex", AppConstants::blackColorHex},
    {"grayColorHex2", AppConstants::grayColorHex2},
    {"grayColorHex3", AppConstants::grayColorHex3},
    {"borderButtonDisableTextColorHex", AppConstants::borderButtonDisableTextColorHex},
    {"borderButtonHoverBgHex", AppConstants::borderButtonHoverBgHex},
    {"borderButtonPressBgHex", AppConstants::borderButtonPressBgHex},
    {"osInstallerHoverBgHex", AppConstants::osInstallerHoverBgHex},
    {"loadingVCBgHex", AppConstants::loadingVCBgHex},
    {"dotLineColorHex", AppConstants::dotLineColorHex},
};

// Colour texts as named swatches, then the colour lists as strips.
class PaletteView : public QWidget {
 public:
  static constexpr int kRow = 26, kColumn = 330, kRows = 13, kStrip = 22;

  // Gives 684 by 622: two columns plus margins, and 24 + 13 * 26 + 5 * 52 in height. The 5 is the
  // number of colour strips in paintEvent() and has to change with them.
  PaletteView() { resize(2 * kColumn + 24, 24 + kRows * kRow + 5 * (kStrip + 30)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(AppConstants::whiteBgHex));
    p.setFont(look::font(12));
    int i = 0;
    for (const Swatch& s : kPalette) {
      // Division picks the column and the remainder the row. Entry 15 lands in column 1, row 2, so
      // its box is at x = 12 + 330 = 342 and y = 12 + 52 = 64.
      QRect box(12 + (i / kRows) * kColumn, 12 + (i % kRows) * kRow, 20, 20);
      p.setPen(QColor(AppConstants::dotLineColorHex));
      p.setBrush(QColor(QLatin1String(s.hex)));
      p.drawRoundedRect(box, AppConstants::radius4, AppConstants::radius4);
      p.setPen(QColor(AppConstants::blackColorHex));
      // The text starts 28 from the left edge of the box, which is 20 wide, so a gap of 8 remains.
      p.drawText(box.adjusted(28, 0, 300, 0), Qt::AlignVCenter, QStringLiteral("%1  %2").arg(s.name, s.hex));
      ++i;
    }
    int y = 24 + kRows * kRow;
    // The pairs hold addresses, so no colour list is copied. The lists must share one container
    // type, or the braced list would not compile.
    for (const auto& [name, colors] : {std::pair{"diskBarViewColors", &AppConstants::diskBarViewColors()},
                                       std::pair{"volumeBarViewColors2", &AppConstants::volumeBarViewColors2()},
                                       std::pair{"volumeBarViewColors3", &AppConstants::volumeBarViewColors3()},
                                       std::pair{"bitLockerBarViewColors", &AppConstants::bitLockerBarViewColors()},
                                       std::pair{"treeMapViewColors", &AppConstants::treeMapViewColors()}}) {
      p.setPen(QColor(AppConstants::blackColorHex));
      p.drawText(QRect(12, y, 400, 16), Qt::AlignVCenter, QString::fromLatin1(name));
      // Whole-number division: 660 shared by 7 colours gives 94 each, 658 in all, and the last 2
      // pixels stay empty.
      int x = 12, w = (width() - 24) / int(colors->size());
      for (const QColor& c : *colors) {
        p.fillRect(QRect(x, y + 18, w, kStrip), c);
        x += w;
      }
      p.setPen(QColor(AppConstants::dotLineColorHex));
      p.setBrush(Qt::NoBrush);
      // The frame is as wide as the coloured fields together, not as the widget, so it fits the
      // strip after rounding. A one-pixel outline reaches one pixel past the rectangle's width and
      // height, hence the - 1.
      p.drawRect(QRect(12, y + 18, w * int(colors->size()) - 1, kStrip - 1));
      y += kStrip + 30;
    }
  }
};

// The five faces, worst first: hover picture above the normal one, name below.
std::unique_ptr<QWidget> ratingFaces() {
  auto view = std::make_unique<QWidget>();
  view->setAutoFillBackground(true);
  view->setStyleSheet(QStringLiteral("background: #FFFFFF; color: #1D1D1F;"));
  auto* grid = new QGridLayout(view.get());
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setHorizontalSpacing(24);
  int column = 0;
  // Each face fills one grid column from top to bottom. The labels are created without a parent
  // and become children of the view when the grid takes them.
  for (const auto& row : emojies()) {
    for (int line = 0; line < 2; ++line) {
      auto* picture = new QLabel;
      picture->setPixmap(QPixmap::fromImage(vc::kit::Bundle::main().image(row.value(line ? normalImage : hoverImage))));
      grid->addWidget(picture, line, column, Qt::AlignHCenter);
    }
    auto* name = new QLabel(row.value(emojiName));
    name->setFont(look::font(13, QFont::Medium));
    grid->addWidget(name, 2, column, Qt::AlignHCenter);
    ++column;
  }
  return view;
}

// Neither entry has a preparing step, as both widgets are complete once they are made.
GalleryRegistration tables([](GalleryRegistry& r) {
  r.add(QStringLiteral("tables/AppConstants/palette"), [] { return std::make_unique<PaletteView>(); });
  r.add(QStringLiteral("tables/emojies/faces"), ratingFaces);
});

}  // namespace
