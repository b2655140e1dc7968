// The Kit's view base: what a layer paints (background, corners, border,
// shadow, a shape mask with a radius of its own per corner).
#include <QGridLayout>
#include <QLabel>

#include "GalleryRegistry.h"
#include "Kit/ApplicationLook.h"
#include "Kit/Layer.h"
#include "Kit/View.h"

namespace {

using vc::kit::Layer;

// Builds one sheet that holds a styled View per sample, with the caption under it. The views and
// labels are children of the sheet, so the returned pointer owns them all.
std::unique_ptr<QWidget> layers() {
  auto sheet = std::make_unique<vc::kit::View>();
  sheet->layer().setBackgroundColor(QColor(0xFF, 0xFF, 0xFF));
  auto* grid = new QGridLayout(sheet.get());
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setSpacing(24);
  // Pairs a caption with a function that styles a bare layer. The loop below counts the columns
  // itself, so a new sample needs just one more entry in the table.
  struct Sample {
    const char* caption;
    std::function<void(Layer&)> style;
  };
  const Sample samples[] = {
      {"background", [](Layer& l) { l.setBackgroundColor(QColor("#F3F8FA")); }},
      {"radius 8",
       [](Layer& l) {
         l.setBackgroundColor(QColor("#057AFF"));
         l.setCornerRadius(8);
         l.setMasksToBounds(true);
       }},
      {"top corners",
       [](Layer& l) {
         l.setBackgroundColor(QColor("#057AFF"));
         l.setCornerRadius(8);
         l.setMaskedCorners(vc::kit::kCornerTopLeft | vc::kit::kCornerTopRight);
       }},
      {"border",
       [](Layer& l) {
         l.setBackgroundColor(QColor("#FFFFFF"));
         l.setCornerRadius(6);
         l.setBorderColor(QColor("#DDE5E6"));
         l.setBorderWidth(1);
       }},
      {"shadow",
       [](Layer& l) {
         l.setBackgroundColor(QColor("#FFFFFF"));
         l.setCornerRadius(6);
         l.setShadowOpacity(0.1);
         l.setShadowOffset({0, 1});
         l.setShadowRadius(6);
       }},
      {"own radii",
       [](Layer& l) {
         l.setBackgroundColor(QColor("#3795FF"));
         l.setMasksToBounds(true);
         // The mask's rectangle repeats the 96 by 48 that the loop gives to the view, because a
         // style sees the layer and not the view. Change both sizes together.
         l.setMask(vc::kit::roundedPath(QRectF(0, 0, 96, 48), {16, 0, 8, 0}));
       }},
  };
  int column = 0;
  for (const Sample& s : samples) {
    auto* view = new vc::kit::View(sheet.get());
    // Fixed, so that the grid cannot stretch a sample under a wide caption.
    view->setFixedSize(96, 48);
    s.style(view->layer());
    auto* caption = new QLabel(QString::fromLatin1(s.caption), sheet.get());
    caption->setFont(vc::kit::ApplicationLook::font(12));
    caption->setAlignment(Qt::AlignHCenter);
    // The sample goes in row 0 and its caption in row 1 of the same column: "background" in column
    // 0, "own radii" in column 5.
    grid->addWidget(view, 0, column);
    grid->addWidget(caption, 1, column);
    ++column;
  }
  return sheet;
}

GalleryRegistration kit([](GalleryRegistry& r) { r.add(QStringLiteral("kit/View/layers"), layers); });

}  // namespace
