// The input-blocking overlays laid over what they cover.
#include <QLineEdit>
#include <QPushButton>

#include "Shared/AppConstants.h"
#include "Stage.h"
#include "Extension/ColorExtension.h"
#include "GalleryRegistry.h"
#include "Kit/Nib.h"
#include "Kit/View.h"
#include "SidebarSample.h"
#include "View/PreventClickView.h"
#include "View/SideBarMaskView.h"
#include "View/SideBarOutlineView.h"

namespace {

// Puts an overlay on finished content and stages both together. The content is laid out first and
// the overlay added last, so that it covers what is already there. The sidebar comes from one
// function with and without its mask, so the two pictures differ by the overlay alone.
QColor hex(const char* h) { return colorWithHex(QLatin1String(h)); }

std::unique_ptr<QWidget> sidebar(bool masked) {
  auto* column = new vc::kit::View;
  column->layer().setBackgroundColor(hex(AppConstants::sidebarBgHex));
  auto* outline = sidebarSample(column, QStringLiteral("disk2"));
  outline->setGeometry(0, 0, 260, 400);
  // release() ends the unique_ptr's ownership, so from here the overlay depends on the widget tree
  // that addOver() puts it into. Without it the overlay would be deleted at the end of this
  // statement.
  if (masked) vc::kit::createFromNib<SideBarMaskView>().release()->addOver(column);
  return stage(column, QSize(260, 400), hex(AppConstants::sidebarBgHex));
}

// A form under a PreventClickView: it looks as it is, but takes no input.
std::unique_ptr<QWidget> coveredForm() {
  auto* form = new vc::kit::View;
  form->layer().setBackgroundColor(Qt::white);
  auto* field = new QLineEdit(QStringLiteral("Untitled"), form);
  field->setGeometry(0, 0, 200, 28);
  auto* button = new QPushButton(QStringLiteral("Erase"), form);
  button->setGeometry(0, 40, 96, 30);
  vc::kit::createFromNib<PreventClickView>().release()->addOver(form);
  return stage(form, QSize(200, 70));
}

GalleryRegistration inputBlocking([](GalleryRegistry& r) {
  r.add("controls/SideBarMaskView/uncovered-sidebar", [] { return sidebar(false); });
  r.add("controls/SideBarMaskView/over-the-sidebar", [] { return sidebar(true); });
  r.add("controls/PreventClickView/over-a-form", coveredForm);
});

}  // namespace
