// The rows of a disk's function entrance, at rest and under the pointer.
#include <QVBoxLayout>

#include "Extension/FontExtension.h"
#include "GalleryRegistry.h"
#include "Kit/Bundle.h"
#include "Kit/Nib.h"
#include "Kit/Simulate.h"
#include "Stage.h"
#include "Tools/TextHelper.h"
#include "View/FunctionEntranceRowView.h"

namespace {

const QSize kRow(560, FunctionEntranceRowView::kRowHeight);

// Makes a row from its nib and fills it. release() gives up the ownership, so the caller has to
// pass the pointer on, as one() does with stage().
FunctionEntranceRowView* row(const QString& icon, const QString& text, const QString& button,
                             bool bitLocker = false) {
  FunctionEntranceRowView* r = vc::kit::createFromNib<FunctionEntranceRowView>().release();
  r->iconImageView()->setNamedImage(icon, vc::kit::Bundle::main());
  r->titleLabel()->setTextWithEllipsis(text);
  r->setButtonTitle(button);
  r->setIsBitLockerItem(bitLocker);
  return r;
}

std::unique_ptr<QWidget> one(FunctionEntranceRowView* r) { return stage(r, kRow); }

void hover(QWidget& w) { vc::kit::Simulate::enter(find<FunctionEntranceRowView>(w)); }

// Returns a new row on each call, because every picture has a widget of its own that goes away
// after the grab.
FunctionEntranceRowView* cloneRow() {
  return row("icon_wiper_blue", "Clone OS to an external hard drive and make it bootable", "Clone");
}

GalleryRegistration functionEntrance([](GalleryRegistry& r) {
  r.add("controls/FunctionEntranceRowView/normal", [] { return one(cloneRow()); });
  r.add("controls/FunctionEntranceRowView/hover", [] { return one(cloneRow()); }, hover);
  // Enters the row first and then the button inside it, as a real pointer would, so the picture
  // has both under the pointer.
  r.add("controls/FunctionEntranceRowView/hover-button", [] { return one(cloneRow()); }, [](QWidget& w) {
    auto* row = find<FunctionEntranceRowView>(w);
    vc::kit::Simulate::enter(row);
    vc::kit::Simulate::enter(row->clickButton());
  });
  r.add("controls/FunctionEntranceRowView/bitlocker", [] {
    return one(row("icon_wiper_greeen", "Turn off BitLocker and decrypt the volume for normal access", "Turn off",
                   true));
  });
  // The width has to be set before the row goes on the stage. It is the title's width plus 16, but
  // at least 120: a title 80 wide gives 120, one 130 wide gives 146. The inner `r` is the row and
  // hides the registry.
  r.add("controls/FunctionEntranceRowView/wide-button", [] {
    FunctionEntranceRowView* r = row("icon_wiper_red", "Read and write NTFS volumes", "Enable write access");
    // As the owner widens it for a long title.
    int width = std::max(int(TextHelper::widthOfString(r->buttonTitle(), sfProSemibold(13))) + 16, 120);
    r->setClickButtonWidth(width);
    return one(r);
  });
  // A title of more than a hundred characters, to show what the row does with text through
  // setTextWithEllipsis().
  r.add("controls/FunctionEntranceRowView/long-text", [] {
    return one(row("icon_wiper_blue",
                   "Convert the FAT32 volume to exFAT in place, keeping every file, so that files larger than "
                   "4 GB can be stored",
                   "Convert"));
  });
});

}  // namespace
