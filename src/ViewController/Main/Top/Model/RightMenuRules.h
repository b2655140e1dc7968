// The items of the sidebar's right-click menu for a disk or a volume in its
// present state, in display order; each call makes new items. An empty list
// means the device offers no operation.
//
// Threads: any thread (no state).
#pragma once

#include <vector>

#include "ViewController/Main/Top/Model/SidebarModels.h"

// An external disk offers Eject; an internal one nothing.
std::vector<RightMenuModel> headerRightMenuItemArray(const HeaderModelPtr& header);
// By the volume's mount state, role, side and file-system name.
std::vector<RightMenuModel> rowRightMenuItemArray(const RowModelPtr& row);
