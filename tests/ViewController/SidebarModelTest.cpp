// The sidebar's disk list, its tree, the right-click item rules and the
// rows' menu button under the pointer.
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Shared/Defaults.h"
#include "Kit/ItemTreeModel.h"
#include "View/SideBarOutlineView.h"
#include "ViewController/Main/Top/View/SidebarRows.h"
#include "uisupport/Pixels.h"
#include "Shared/NotificationNames.h"
#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Top/Model/RightMenuRules.h"
#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

namespace {

// Volumes are numbered from 1 in the order given and take the disk's side: disk "A" with a1 and a2
// gets As1 and As2. With no names the disk has no volumes.
UIDiskEntry disk(const char* id, bool external, std::vector<const char*> volumes = {}) {
  UIDiskEntry d;
  d.diskIdentifier = id;
  d.diskName = std::string("Disk ") + id;
  d.isExternal = external;
  int n = 1;
  for (const char* name : volumes) {
    UIVolumeEntry v;
    v.diskIdentifier = std::string(id) + "s" + std::to_string(n++);
    v.volumeName = name;
    v.isExternal = external;
    d.pArrVolume.push_back(v);
  }
  return d;
}

// Gives each test its own store and center and counts the change notices. The observer is added in
// the constructor's body, when posts_ already exists, and the token is declared last, so it is
// destroyed before the counter and the center. The counter is atomic because the fixture also
// serves the threaded test.
class Fetcher : public ::testing::Test {
 protected:
  Fetcher() {
    token_ = center_.addObserver(NotificationName::diskChanged, [this](const vc::Notification&) { ++posts_; });
  }
  vc::UserDefaults store_{nullptr};
  Defaults defaults_{store_};
  vc::NotificationCenter center_;
  SidebarDataFetcher fetcher_{center_, defaults_};
  std::atomic<int> posts_{0};
  vc::ObserverToken token_;
};

std::vector<std::string> ids(const DiskListHolder::DiskList& list) {
  std::vector<std::string> out;
  // A disk without an identifier stays in the result as an empty text, so the length still equals
  // the number of disks.
  for (const auto& d : list) out.push_back(d.diskIdentifier.value_or(""));
  return out;
}

// One line per node: "C:<name>" for a category, "D:<name>" for a disk, "  <row>" for a volume.
std::vector<std::string> shape(const std::vector<HeaderModelPtr>& tree) {
  std::vector<std::string> out;
  for (const auto& h : tree) {
    out.push_back((h->headerType == HeaderType::category ? "C:" : "D:") + h->headerName.toStdString());
    for (const auto& r : h->children) out.push_back("  " + r->rowName.toStdString());
  }
  return out;
}

TEST_F(Fetcher, ExternalDisksGoFirstAndOnlyAChangePosts) {
  // Storing through this call posts nothing; only updateSidebarData() below does. The order is a
  // stable split: disk2 and disk3 keep their order and move ahead of disk0 and disk1, which keep
  // theirs.
  fetcher_.getSidebarAllDiskData(
      DiskListHolder::DiskList{disk("disk0", false), disk("disk2", true), disk("disk1", false), disk("disk3", true)});
  EXPECT_EQ(ids(fetcher_.getLatestDiskEntry()), (std::vector<std::string>{"disk2", "disk3", "disk0", "disk1"}));
  EXPECT_EQ(posts_, 0);

  // The new list replaces the old one as a whole. disk1, disk2 and disk3 are gone, and nothing is
  // merged.
  fetcher_.updateSidebarData(DiskListHolder::DiskList{disk("disk0", false), disk("disk4", true)});
  EXPECT_EQ(ids(fetcher_.getLatestDiskEntry()), (std::vector<std::string>{"disk4", "disk0"}));
  EXPECT_EQ(posts_, 1);

  // An empty list is a list: stored, and announced.
  fetcher_.updateSidebarData(DiskListHolder::DiskList{});
  // With no disks there are no categories either: a group's heading appears only when the group
  // has a disk.
  EXPECT_TRUE(fetcher_.getLatestDiskData().empty());
  EXPECT_EQ(posts_, 2);

  // Absent: nothing stored, nothing posted.
  fetcher_.updateSidebarData(DiskListHolder::DiskList{disk("disk5", false)});
  // The valid list before this brought the count to three. Neither of the two absent lists may
  // change that count or the stored disk5.
  fetcher_.updateSidebarData(std::nullopt);
  fetcher_.getSidebarAllDiskData(std::nullopt);
  EXPECT_EQ(ids(fetcher_.getLatestDiskEntry()), (std::vector<std::string>{"disk5"}));
  EXPECT_EQ(posts_, 3);
}

TEST_F(Fetcher, WhileATaskRunsTheListIsStoredButNotAnnounced) {
  // The flag holds back only the notice. The list must still be stored, or the sidebar would show
  // old disks when it next reads them.
  defaults_.set(DefaultsKeys::isTasking, true);
  fetcher_.updateSidebarData(DiskListHolder::DiskList{disk("disk2", true)});
  EXPECT_EQ(posts_, 0);
  EXPECT_EQ(ids(fetcher_.getLatestDiskEntry()), (std::vector<std::string>{"disk2"}));
}

TEST_F(Fetcher, TheTreeHasACategoryBeforeEachGroupAndNewNodesEachTime) {
  // The internal disk is given first on purpose, so the tree has to be grouped and cannot simply
  // follow the input.
  fetcher_.getSidebarAllDiskData(DiskListHolder::DiskList{disk("C", false, {"c1"}), disk("A", true, {"a1", "a2"}),
                                                          disk("B", true)});
  const auto tree = fetcher_.getLatestDiskData();
  EXPECT_EQ(shape(tree), (std::vector<std::string>{"C:External", "D:Disk A", "  a1", "  a2", "D:Disk B", "C:Internal",
                                                   "D:Disk C", "  c1"}));
  // A category carries the first disk of its group, no icon and no rows.
  EXPECT_EQ(tree[0]->diskEntry->diskIdentifier, "A");
  EXPECT_TRUE(tree[0]->iconImage.isEmpty());
  // Five top-level nodes: two categories and three disks. Volumes are children and do not count,
  // so index 3 is the second category and index 1 is Disk A.
  ASSERT_EQ(tree.size(), 5u);
  EXPECT_EQ(tree[3]->diskEntry->diskIdentifier, "C");
  EXPECT_EQ(tree[1]->iconImage, "icon_leftbar_disk_normal");
  EXPECT_EQ(tree[1]->children[0]->iconImage, "disk_selected");
  EXPECT_EQ(tree[1]->children[1]->volumeEntry->diskIdentifier, "As2");
  EXPECT_FALSE(tree[1]->isLeaf);
  EXPECT_FALSE(tree[1]->children[0]->hasChildren);

  // Equal content still gives new objects on every call, for disks and volumes alike. Code that
  // wants to find a node again after a refresh has to go by identifier and not by pointer.
  const auto again = fetcher_.getLatestDiskData();
  EXPECT_NE(again[1], tree[1]);
  EXPECT_NE(again[1]->children[0], tree[1]->children[0]);

  fetcher_.getSidebarAllDiskData(DiskListHolder::DiskList{disk("C", false)});
  EXPECT_EQ(shape(fetcher_.getLatestDiskData()), (std::vector<std::string>{"C:Internal", "D:Disk C"}));
  // A tree handed out earlier keeps its records alive.
  EXPECT_EQ(tree[1]->children[1]->volumeEntry->volumeName, "a2");
}

TEST(HeaderType, OnlyTheExactRawTextsNameACase) {
  EXPECT_EQ(headerTypeFromRaw("header"), HeaderType::header);
  EXPECT_EQ(headerTypeFromRaw("category"), HeaderType::category);
  // The match is case-sensitive, and a text that names no case gives an empty result, not some
  // default type.
  EXPECT_FALSE(headerTypeFromRaw("Header"));
  EXPECT_FALSE(headerTypeFromRaw(""));
  EXPECT_EQ(rawValue(HeaderType::category), "category");
}

// Readers on other threads while a writer replaces the list: every reader
// sees one whole list (all its disks, external ones first), never a mix.
TEST_F(Fetcher, ReadersNeverSeeAHalfBuiltList) {
  // The two lists are built so that a mix is easy to see: 2 disks against 40, each with both sides
  // present. The internal disk comes first here, so a reader that caught the list before it was
  // sorted would notice.
  DiskListHolder::DiskList small{disk("i0", false), disk("e0", true)};
  DiskListHolder::DiskList large;
  for (int i = 0; i < 40; ++i) large.push_back(disk(("d" + std::to_string(i)).c_str(), i % 2 == 0, {"v"}));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop) {
        // The tree and the list come from two separate calls, and the writer may replace the list
        // between them. Each is therefore checked by itself and never against the other.
        const auto tree = fetcher_.getLatestDiskData();
        const auto list = fetcher_.getLatestDiskEntry();
        const size_t n = list.size();
        // 0 is allowed because a reader may run before the first update; otherwise only the sizes
        // of the two whole lists are valid.
        if (n != 0 && n != 2 && n != 40) ++bad;
        bool seenInternal = false;
        for (const auto& d : list) {
          if (!d.isExternal) seenInternal = true;
          else if (seenInternal) ++bad;
        }
        // A whole tree has one node per disk and two categories: 2 + 2 = 4 for the small list and
        // 40 + 2 = 42 for the large one.
        if (!tree.empty() && tree.size() != 4 && tree.size() != 42) ++bad;
      }
    });
  }
  // Even rounds store the large list and odd ones the small, so every update changes the size the
  // readers see.
  for (int i = 0; i < 300; ++i) fetcher_.updateSidebarData(i % 2 ? small : large);
  // The flag has to be set before the joins, because the readers loop until they see it. Their
  // faults are gathered in an atomic counter and judged once, after the last thread has ended.
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad, 0);
}

// ---- right-click items ------------------------------------------------------

struct VolumeCase {
  const char* what;
  bool external;
  const char* mountPoint;  // null: absent
  bool system;
  const char* fileSystem;  // null: absent
  std::vector<SideBarRightClickMenuActionType> items;
};

// The file system is matched anywhere in its name and in any case: "Windows NT File System (NTFS)"
// and "ntfs" both count as NTFS. On an internal disk the system role is looked at first, so a
// mounted system volume can be opened and renamed even on NTFS, while another mounted NTFS volume
// can only be opened. An unmounted NTFS volume offers nothing.
TEST(RightMenuRules, VolumeItemsFollowSideMountRoleAndFileSystem) {
  using A = SideBarRightClickMenuActionType;
  // On an external disk the file system goes before the role: mounted NTFS or BitLocker can only
  // be opened, even on a system volume, and unmounted it offers nothing. Other system volumes lose
  // only the format item. An unmounted unknown file system can just be formatted, whereas an
  // internal one can also be mounted.
  const std::vector<VolumeCase> cases = {
      {"internal mounted system", false, "/", true, "APFS", {A::open, A::rename}},
      {"internal mounted system NTFS", false, "/x", true, "NTFS", {A::open, A::rename}},
      {"internal mounted NTFS", false, "/Volumes/W", false, "Windows NT File System (NTFS)", {A::open}},
      {"internal mounted data", false, "/Volumes/D", false, "APFS", {A::open, A::umount, A::format, A::rename}},
      {"internal unmounted NTFS", false, "", false, "NTFS", {}},
      {"internal unmounted", false, nullptr, false, "APFS", {A::mount, A::format}},
      {"internal unmounted unknown", false, "", false, "Unknown", {A::mount, A::format}},
      {"internal locked", false, "", false, "APFS (Encrypted)", {A::mount, A::format}},
      {"external mounted system NTFS", true, "/x", true, "ntfs", {A::open}},
      {"external mounted system BitLocker", true, "/x", true, "BitLocker", {A::open}},
      {"external mounted system", true, "/x", true, "APFS", {A::open, A::umount, A::rename}},
      {"external mounted NTFS", true, "/Volumes/W", false, "NTFS", {A::open}},
      {"external mounted BitLocker", true, "/Volumes/B", false, "BITLOCKER", {A::open}},
      {"external mounted FAT", true, "/Volumes/F", false, "MS-DOS (FAT32)", {A::open, A::umount, A::rename, A::format}},
      {"external unmounted NTFS", true, "", false, "NTFS", {}},
      {"external unmounted BitLocker", true, "", false, "bitlocker", {}},
      {"external unmounted unknown", true, "", false, "Unknown file system", {A::format}},
      {"external unmounted", true, "", false, "ExFAT", {A::mount, A::format}},
      {"external no file-system name", true, nullptr, false, nullptr, {A::mount, A::format}},
  };
  for (const VolumeCase& c : cases) {
    // Adds the case's name to a failure message, since all the cases fail on the same lines below.
    SCOPED_TRACE(c.what);
    auto v = std::make_shared<UIVolumeEntry>();
    v->isExternal = c.external;
    // A null in the table leaves the field unset. An absent mount point counts as not mounted, and
    // an absent file-system name gets the same items as an ordinary one, not those of an unknown
    // one.
    if (c.mountPoint) v->mountPoint = c.mountPoint;
    v->isOsPartition = c.system;
    if (c.fileSystem) v->filesystemName = c.fileSystem;
    auto row = std::make_shared<RowModel>("v", "disk_selected", v);
    const auto menu = rowRightMenuItemArray(row);
    std::vector<A> got;
    for (const auto& m : menu) {
      got.push_back(m.actionType);
      // Compares pointers: each item must carry the very row it was made for, because that is what
      // the chosen action will work on.
      EXPECT_EQ(std::get<RowModelPtr>(m.diskItem), row);
    }
    // The vectors are compared in order, so the sequence of the items is fixed too. It differs by
    // side: format comes before rename on an internal data volume and after it on an external one.
    EXPECT_EQ(got, c.items);
  }
}

TEST(RightMenuRules, OnlyAnExternalDiskOffersEjectAndTheTextsAreEnglishKeys) {
  auto internal = std::make_shared<HeaderModel>("", "Mac", HeaderType::header,
                                                std::make_shared<UIDiskEntry>(disk("disk0", false)),
                                                std::vector<RowModelPtr>{});
  EXPECT_TRUE(headerRightMenuItemArray(internal).empty());
  auto external = std::make_shared<HeaderModel>("", "Stick", HeaderType::header,
                                                std::make_shared<UIDiskEntry>(disk("disk2", true)),
                                                std::vector<RowModelPtr>{});
  const auto menu = headerRightMenuItemArray(external);
  // Must hold before the first item is read. An external disk gets exactly this one item, an
  // internal disk none.
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].actionType, SideBarRightClickMenuActionType::eject);
  EXPECT_EQ(menu[0].menuItemName, "Eject");
  EXPECT_EQ(std::get<HeaderModelPtr>(menu[0].diskItem), external);
}

// The menu button shows on the hovered row and lights up (its round ground
// in "#C9E3E1") while the pointer is on the button itself, pressed or not.
TEST(SidebarRowMenuButton, LightsUpUnderThePointerAndWhilePressed) {
  SideBarOutlineView outline;
  vc::kit::ItemTreeModel model;
  model.setItems({vc::kit::Item("disk2", "USB Flash Disk", {}, SidebarRows::header, SidebarRows::kRowHeight),
                  vc::kit::Item("disk3", "Card Reader", {}, SidebarRows::header, SidebarRows::kRowHeight)});
  outline.setModel(&model);
  SidebarRows::install(outline, [](const QString&) { return nullptr; });
  outline.resize(240, 120);
  outline.show();
  QWidget* viewport = outline.viewport();
  // Rectangles from visualRect() are in viewport coordinates, which is why the mouse events and
  // the rendering below go to the viewport and not to the outline itself.
  const QRect row = outline.visualRect(outline.itemAtRow(0));
  const QRect button = SidebarRows::menuButtonRect(row, SidebarRows::header);
  // Inside the button's round ground, clear of its three dots.
  const QPoint ground(button.center().x(), button.top() + 3);
  // Renders anew at each call, so every check sees the state left by the event just before it.
  auto groundColour = [&] { return vctest::colorAt(vctest::renderWidget(*viewport), ground); };

  // x 40 lies on the row but off the button. Hovering over the row alone must not give the lit
  // ground, or the next check would prove nothing.
  QTest::mouseMove(viewport, QPoint(40, row.center().y()));
  EXPECT_NE(groundColour(), "#C9E3E1");
  QTest::mouseMove(viewport, button.center());
  EXPECT_EQ(groundColour(), "#C9E3E1");
  QTest::mousePress(viewport, Qt::LeftButton, {}, button.center());
  EXPECT_EQ(groundColour(), "#C9E3E1");
  // The release comes before the pointer moves away, so the last colour is read with no button
  // held; while pressed, the ground is expected to stay lit.
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, button.center());
  QTest::mouseMove(viewport, QPoint(40, row.center().y()));
  EXPECT_NE(groundColour(), "#C9E3E1");  // the row's own ground, now the selected one
  // Both questions are asked while the pointer rests at x 40, so the answer goes by the point
  // passed in: a null rectangle off the button and the button's own rectangle on it.
  EXPECT_TRUE(SidebarRows::menuButtonAt(outline, QPoint(40, row.center().y())).isNull());
  EXPECT_EQ(SidebarRows::menuButtonAt(outline, button.center()), button);
}

}  // namespace
