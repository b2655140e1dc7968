// SheetPresenter: shows the sheets of the interface and takes them down.
// A sheet is shown window-modal on the window of the view that presents it
// (QDialog::open), so that window takes no input while the sheet is up. The
// user-defaults flag "isAlertShowing" follows the presenter: it is true
// exactly while at least one sheet it presented is up, and it is written
// only here - on presenting, on dismissing, and when a sheet goes away by
// any other road (its window destroyed with the presenting window).
//
// A sheet lies centred under the window's title-bar area, with a frame of
// its own; the window behind is dimmed and carries the sheet's shadow
// (SheetBackdrop) while it is up.
//
// The presenter owns nothing but the list of sheets it shows; a dismissed
// sheet deletes itself once control returns to the event loop.
//
// Threads: main thread only. Workers reach it through the main queue.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class Defaults;
class SheetViewController;

class SheetPresenter : public QObject {
  Q_OBJECT
 public:
  explicit SheetPresenter(Defaults& defaults);
  // The presenter of the application's windows, over the standard defaults.
  static SheetPresenter& shared();

  // Shows `sheet` as a sheet of the window of `presenting` (a sheet presented
  // on a sheet stays above it), then sets "isAlertShowing".
  void present(SheetViewController* sheet, QWidget* presenting);
  // Takes the sheet down; "isAlertShowing" becomes false when it was the
  // last one up. A sheet that had the focus hands it back to its window. Dismissing a sheet twice, or one never presented, is
  // harmless.
  void dismiss(SheetViewController* sheet);

  int showingCount() const;
  bool isShowing(const SheetViewController* sheet) const;

 signals:
  void sheetsChanged();

 private:
  void forget(const QObject* sheet);
  void updateFlag();

  Defaults& defaults_;
  // Held as plain objects: a sheet is forgotten from its destroyed() signal,
  // when it is no longer a SheetViewController and must not be cast to one.
  std::vector<QPointer<QObject>> showing_;
};
