// InterimMainWindow: the main window until the real one (the sidebar and
// its screens) is built in: a window of the main window's size that lists
// the disks the start-up read found, external disks first, each with its
// volumes, and follows device changes and the interface language.
//
// It reads the list from the disk holder it is given when "fetchAllDisk" or
// "diskChanged" arrives, always on the main thread.
//
// Threads: main thread only; notifications from other threads are handed to
// the main queue.
#pragma once

#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "LogicalLayer/UIDiskEntry.h"
#include "Platform/NotificationCenter.h"

class Defaults;

class InterimMainWindow : public QWidget {
  Q_OBJECT
 public:
  using ListSource = std::function<std::vector<UIDiskEntry>()>;

  // `defaults` names the interface language; both must outlive the window.
  InterimMainWindow(ListSource source, vc::NotificationCenter& center, const Defaults& defaults,
                    QWidget* parent = nullptr);

  // What the window shows: one line per disk and volume ("  " before a volume).
  QStringList shownLines() const;
  const QLabel* headingLabel() const { return heading_; }
  // How many lists have arrived (the first read and every change).
  int listsReceived() const { return listsReceived_; }

 private:
  void reload();
  void changeTextDisplay();
  QString text(const char* english) const;

  ListSource source_;
  const Defaults& defaults_;
  QLabel* heading_;
  QTreeWidget* tree_;
  std::vector<UIDiskEntry> disks_;
  int listsReceived_ = 0;
  std::vector<vc::ObserverToken> observers_;
};
