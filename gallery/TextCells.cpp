// The vertically aligned text field cells and the linkable text view.
#include <QLabel>

#include "Shared/AppConstants.h"
#include "Stage.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "Extension/ViewExtension.h"
#include "GalleryRegistry.h"
#include "Kit/TextField.h"
#include "View/LinkableTextView.h"
#include "View/QxzVerticalAlignedCells.h"

namespace {

// Fields 160 x 48 with a faint outline, so the place of the text shows.
template <class Cell>
std::unique_ptr<QWidget> aligned(const QString& text = QStringLiteral("Macintosh HD")) {
  // Cell is what sets the aligned entries apart: font, colour, outline and size are the same for
  // each, so the pictures differ in where the cell puts the text.
  auto* field = new vc::kit::TextField;
  field->setFont(sfProFont(13));
  field->setCell(std::make_unique<Cell>());
  field->setStringValue(text);
  field->setTextColor(colorWithHex(QLatin1String(AppConstants::blackColorHex)));
  setupWithBorder(field, 0, colorWithHex("#F3F8FA"), colorWithHex("#B4C4C7"), 1);
  // Far higher than one line of 13 point text, so that top, centre and bottom placement can be
  // told apart.
  return stage(field, QSize(160, 48));
}

std::unique_ptr<QWidget> linkable(const QString& normal, const QString& link) {
  // Texts, fonts and colours go in as pairs, the plain one first and the link's second; swapping a
  // pair still compiles.
  auto* view = new LinkableTextView(normal, link, sfProFont(13), sfProMediumFont(13),
                                    colorWithHex(QLatin1String(AppConstants::blackColorHex)),
                                    colorWithHex(QLatin1String(AppConstants::normalBlueBgHex)));
  return stage(view, QSize(300, LinkableTextView::kHeight));
}

// Constructed during static initialisation, before main makes the QApplication, so no widget may
// be made here directly: each entry hands over a lambda that builds its widget when called.
GalleryRegistration textCells([](GalleryRegistry& r) {
  r.add("controls/QxzVerticalTopTextFieldCell/normal", [] { return aligned<QxzVerticalTopTextFieldCell>(); });
  r.add("controls/QxzVerticalCenterTextFieldCell/normal", [] { return aligned<QxzVerticalCenterTextFieldCell>(); });
  r.add("controls/QxzVerticalBottomTextFieldCell/normal", [] { return aligned<QxzVerticalBottomTextFieldCell>(); });
  r.add("controls/QxzVerticalCenterPathCell/normal",
        [] { return aligned<QxzVerticalCenterPathCell>(QStringLiteral("/Volumes/Untitled")); });
  r.add("controls/LinkableTextView/normal",
        [] { return linkable(QStringLiteral("Need help? Read the"), QStringLiteral("user guide")); });
  // A null string as the normal text covers a link with nothing before it.
  r.add("controls/LinkableTextView/empty-normal-text", [] { return linkable(QString(), QStringLiteral("Learn more")); });
});

}  // namespace
