// The drop-down list as the format sheet opens it, in its states.
#include "GalleryRegistry.h"
#include "Kit/Nib.h"
#include "Kit/Simulate.h"
#include "Stage.h"
#include "View/ContentListView.h"

namespace {

const QStringList kFileSystems = {"APFS", "APFS (Encrypted)", "Mac OS Extended (Journaled)", "MS-DOS (FAT)",
                                  "ExFAT"};

// The height comes from the number of choices and the cap, so a list longer than the cap has to
// scroll. release() gives up the smart pointer's hold on the list before stage() receives it.
std::unique_ptr<QWidget> list(const QStringList& choices, int cap) {
  ContentListView* l = vc::kit::createFromNib<ContentListView>().release();
  l->setDataSourceArray(choices);
  return stage(l, QSize(240, ContentListView::listHeight(choices.size(), cap)));
}

// For row 1 the y value is one and a half row heights, the middle of the second row. The x value
// of 100 lies inside the 240 wide list.
QPoint rowCentre(int row) { return QPoint(100, row * ContentListView::kRowHeight + ContentListView::kRowHeight / 2); }

GalleryRegistration dropDown([](GalleryRegistry& r) {
  r.add("controls/ContentListView/normal", [] { return list(kFileSystems, 5); });
  r.add("controls/ContentListView/hover", [] { return list(kFileSystems, 5); }, [](QWidget& w) {
    vc::kit::Simulate::move(find<ContentListView>(w)->tableView()->viewport(), rowCentre(1));
  });
  r.add("controls/ContentListView/selected", [] { return list(kFileSystems, 5); }, [](QWidget& w) {
    find<ContentListView>(w)->tableView()->selectRow(3, false);
  });
  r.add("controls/ContentListView/long-texts", [] {
    return list({"Macintosh HD - Data (disk3s5)", "A volume whose name is much too long for the list",
                 "Backup"},
                4);
  });
  // Eight sizes against a cap of four leave rows to scroll to.
  r.add("controls/ContentListView/scrolling", [] {
    QStringList sizes;
    for (int mb : {50, 100, 500, 1024, 2048, 4096, 8192, 16384}) sizes << QStringLiteral("%1 MB").arg(mb);
    return list(sizes, 4);
  });
  // No choices at all, to show the height and look that the list then takes.
  r.add("controls/ContentListView/empty", [] { return list({}, 4); });
});

}  // namespace
