// StatusItem: the application's item in the desktop's status area (the
// system tray), which brings the main window back when it is clicked.
//
// StatusBar makes items; an item stays in the status area until it is
// destroyed. A desktop without a status area gives items without a button:
// they exist, but show nothing and take no clicks.
//
// Implementations: TrayStatusBar (the real one, a QSystemTrayIcon per item)
// and RecordingStatusBar (tests and the offscreen platform).
//
// Threads: main thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class StatusItem {
 public:
  virtual ~StatusItem() = default;
  virtual bool hasButton() const = 0;
  // The picture of the resources named `name`; a template picture follows
  // the colours of the status area.
  virtual void setImage(const QString& name, bool isTemplate) = 0;
  // Called on a left or right click of the item.
  virtual void setAction(std::function<void()> action) = 0;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  // A new square item, shown at once.
  virtual std::unique_ptr<StatusItem> addSquareItem() = 0;
};
