// DiskWiperSelectWipeMethodViewController: the wiper's second step. It takes
// the target from "diskWiperSendTarget", shows the eight methods as tiles in
// centred, wrapping rows (the first chosen to begin with; a click chooses
// another), an on/off button about the blank area, Next and Cancel. The
// button can be on only for a volume whose free space the wiper reads
// (WipeChoice::freeSpacePossible), where it starts on and keeps what the user
// last gave it; for any other target it is off, cannot be turned on, and a
// note under it says the whole target goes. Next asks in a Warning sheet
// that says which of the two happens; Continue posts the jump to the wiping
// step, then "diskWiperSendChoice" with the target, the method and the
// scope, then "sideBarAddMaskView". Cancel goes back to the choice of the
// disk.
//
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QRect>

#include <vector>

#include "ViewController/Alert/AlertViewController.h"
#include "ViewController/Main/Bottom/Clone/Child/VC/CloneStepViewController.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/Model/WipeChoice.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/VC/DiskWiperStepHeader.h"
#include "ViewController/Main/Bottom/DiskWiper/Child/View/WiperMethodView.h"

class BorderButton;
class HighLightButton;
class QCheckBox;
class QLabel;
namespace vc::kit {
class ScrollView;
}

class DiskWiperSelectWipeMethodViewController : public CloneStepViewController, public WiperMethodViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kGap = 24;       // between two tiles of a row
  static constexpr int kRowPitch = 64;  // a 48 row and a 16 gap

  struct Grid {
    std::vector<QRect> frames;  // one per width, in order
    int height = 0;
  };
  // The tiles of these widths in rows of `width`: a tile joins a row while
  // the running x (which holds a gap after every tile) plus its width fits;
  // every row is centred on its own.
  static Grid gridFrames(const std::vector<int>& widths, int width);

  explicit DiskWiperSelectWipeMethodViewController(const CloneScreenEnvironment& env = {}, QWidget* parent = nullptr);

  const std::vector<DiskWiperMethodModel>& wiperMethodModelArray() const { return methods_; }
  const WipeChoice& choice() const { return choice_; }
  std::vector<WiperMethodView*> tiles() const { return tiles_; }
  QCheckBox* eraseTipsButton() const { return eraseTipsButton_; }
  QLabel* eraseNoteLabel() const { return eraseNoteLabel_; }
  HighLightButton* nextButton() const { return nextButton_; }
  BorderButton* cancelButton() const { return cancelButton_; }
  AlertViewController* alertSheet() const { return alert_; }
  vc::kit::ScrollView* scrollView() const { return scrollView_; }

  void viewWillAppear() override;
  void getWiperMethodList();
  void nextButtonClicked();
  void cancelButtonClicked();
  void showAlert();
  void wiperMethodViewDidClick(WiperMethodView* view, const DiskWiperMethodModel& model) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showWiperMethodGridView();
  void choose(const DiskWiperMethodModel& model);
  // The on/off button as the chosen target allows.
  void showScope();

  DiskWiperStepHeader header_;
  WipeChoice choice_;
  std::vector<DiskWiperMethodModel> methods_;
  std::vector<WiperMethodView*> tiles_;
  QWidget* containerView_;
  vc::kit::ScrollView* scrollView_;
  QCheckBox* eraseTipsButton_;
  QLabel* eraseNoteLabel_;
  bool freeSpaceWanted_ = true;  // the user's last word on the button
  HighLightButton* nextButton_;
  BorderButton* cancelButton_;
  QPointer<AlertViewController> alert_;
};
