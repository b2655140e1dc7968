// EntranceNtfsWriteRow: the NTFS write row of a volume's function entrance.
// It shows whether the NTFS volume is read-only (mounted by the system) or
// readable and writable (served by the NTFS write service), and its button
// switches between the two through the NTFS write module:
//
//   enable:  conflict check on the mount point -> (programs hold it: the
//            conflict dialog; "Disable them and Continue" ends exactly those
//            programs, "Cancel" gives up) -> the volume's whole disk from the
//            device model -> enable -> result
//   disable: disable -> result
//
// While an operation runs a busy panel covers the button and the sidebar is
// masked ("sideBarAddMaskView" / "sideBarRemoveMaskView"); a failure shows
// the error notice and leaves the row as it was. A volume whose disk has
// left the device model enables nothing: the page shows its empty state.
//
// The row view is made here (or given by the page); the page lays it out
// and then owns it.
//
// Threads: main thread, except the two animation calls (any thread). The
// module's answers arrive on its threads and move to the main thread;
// nothing arrives once this object has gone.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceFeatureHost.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWritePort.h"
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/EntranceNtfsWritePrompts.h"

#include "View/FunctionEntranceRowView.h"
#include "View/TaskStopAnimationView.h"

class EntranceNtfsWriteRow : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinButtonWidth = 120;
  static constexpr int kButtonTextPadding = 16;
  static constexpr double kButtonFontSize = 13;

  EntranceNtfsWriteRow(EntranceFeatureHost& host, EntranceServices services, EntranceNtfsWritePort& ntfs,
                       QObject* parent = nullptr);
  ~EntranceNtfsWriteRow() override;

  // The four texts in the interface language (on a language change too).
  void changeTextDisplay();
  // Prepares the row from the page's volume record and returns it.
  FunctionEntranceRowView* getNTFSWriteEntranceRowView();
  FunctionEntranceRowView* ntfsWriteEntranceRowView() const { return row_; }
  // Drives `row` (a page's own) in place of the row made here.
  void useRowView(FunctionEntranceRowView* row);
  void updateNtfsButtonDesc(bool isEnable);
  void startNTFSConvertAnimation();
  void stopNTFSConvertAnimation();

  bool isNTFSEnable() const { return isNTFSEnable_; }
  NTFSConvertAnimationView* ntfsConvertAnimationView() const { return overlay_; }
  EntranceNtfsWritePrompts& prompts() { return prompts_; }

  // The action button's width for its text: the text's width plus padding,
  // never under kMinButtonWidth.
  static int buttonWidth(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Operation;
  void buttonClicked();
  void enableFlow(std::shared_ptr<const UIVolumeEntry> volume);
  void disableFlow(std::shared_ptr<const UIVolumeEntry> volume);
  std::shared_ptr<Operation> operationOn(std::shared_ptr<const UIVolumeEntry> volume);
  void askAboutConflicts(std::shared_ptr<Operation> op, std::shared_ptr<std::vector<ConflicAppInfo>> list);
  // These two run on the module's threads: `self` is used only in work
  // handed to the operation's post.
  static NtfsNfsModule::EnableFunc enableCompletion(EntranceNtfsWriteRow* self, std::shared_ptr<Operation> op);
  static void enableOnItsDisk(EntranceNtfsWriteRow* self, std::shared_ptr<Operation> op);
  void finish(bool readWrite, std::optional<int64_t> errorCode);
  void placeOverlay();

  EntranceFeatureHost& host_;
  EntranceServices services_;
  EntranceNtfsWritePort& ntfs_;
  EntranceNtfsWritePrompts prompts_;
  QPointer<FunctionEntranceRowView> row_;
  QPointer<NTFSConvertAnimationView> overlay_;
  bool isNTFSEnable_ = false;
  QString readOnlyNTFS_, readWriteNTFS_, enableWrite_, disableWrite_;
  EntranceMainHop hop_{this};
};
