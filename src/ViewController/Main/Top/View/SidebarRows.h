// The sidebar's rows, drawn by painters of the outline's row delegate:
// category titles (20 points high, small grey text), disks (36 points: icon
// and name) and volumes (36 points: name, a small label with the file-system
// type, the name dimmed while the volume is not mounted). Disk and volume
// rows paint a rounded background in the hover colour under the pointer and
// in the selected colour when selected, and show their menu button only
// under the pointer; the button itself lights up while the pointer is on it.
//
// The row a right-click menu is open for is marked with a ring in the accent
// colour until the mark is cleared.
//
// A left click in the outline arrives as "outlineViewLeftMouseClicked"; the
// row whose menu button holds the click point posts
// "leftMouseClickedMeunButtonInCell" with the same row and point. The test is
// by geometry alone, whether the button shows or not.
//
// Threads: main thread only.
#pragma once

#include <QRect>
#include <QString>

#include <functional>

#include "Platform/NotificationCenter.h"
#include "ViewController/Main/Top/Model/SidebarModels.h"

class SideBarOutlineView;

namespace SidebarRows {

enum Kind : int { category = 1, header = 2, volume = 3 };
inline constexpr int kCategoryHeight = 20;
inline constexpr int kRowHeight = 36;
inline constexpr int kFormatMaxWidth = 54;
inline constexpr int kTitleMaxWidth = 228;

// The node behind an outline item's key; null when none.
using NodeLookup = std::function<const SidebarItem*(const QString& key)>;

// Puts the three painters on the outline's row delegate.
void install(SideBarOutlineView& outline, NodeLookup lookup);

// Marks the row whose item key is `key` (an empty key clears the mark).
void setMenuRow(SideBarOutlineView& outline, const QString& key);
QString menuRow(const SideBarOutlineView& outline);

// Where a row's menu button lies, in the outline viewport's coordinates.
QRect menuButtonRect(const QRect& rowRect, int kind);
// The menu button that holds `pos` (viewport coordinates); null when none.
QRect menuButtonAt(const SideBarOutlineView& outline, QPoint pos);
// Where the volume row's background box lies inside the row.
QRect volumeContainerRect(const QRect& rowRect);

// The file-system label's width and the title's width for a file-system
// text (9-point font): label hidden (0) for an empty text or " ".
struct VolumeWidths {
  int format = 0;
  int title = 0;
};
VolumeWidths volumeWidths(const QString& formatText);

// Observes "outlineViewLeftMouseClicked" on the default centre and posts
// "leftMouseClickedMeunButtonInCell" there when the click hit a menu button.
vc::ObserverToken watchMenuButtons(SideBarOutlineView& outline);

}  // namespace SidebarRows
