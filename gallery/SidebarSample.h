// A sample of the main window's sidebar for the gallery: the device tree in
// the outline, drawn by row painters in the sidebar's colours.
#pragma once

#include <QWidget>

#include <memory>

class SideBarOutlineView;

namespace vc::kit {
class ItemTreeModel;
}

// The outline, filled and expanded, its model owned by it; `selectedKey`
// selected when given.
SideBarOutlineView* sidebarSample(QWidget* parent, const QString& selectedKey = {});
