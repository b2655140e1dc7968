// TrayStatusBar: status items as system-tray icons (QSystemTrayIcon). Left
// and right clicks both run the item's action. Without a system tray (the
// offscreen platform, desktops without a tray) items have no button.
//
// Threads: main thread only.
#pragma once

#include "App/StatusItem.h"

class TrayStatusBar : public StatusBar {
 public:
  std::unique_ptr<StatusItem> addSquareItem() override;
};
