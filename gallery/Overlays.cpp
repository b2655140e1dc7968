// The overlays laid over a screen while the user waits.
#include "GalleryRegistry.h"
#include "Kit/Nib.h"
#include "Stage.h"
#include "View/TaskStopAnimationView.h"

namespace {

std::unique_ptr<QWidget> taskStop(const QString& title) {
  auto panel = vc::kit::createFromNib<TaskStopAnimationView>();
  panel->resize(240, 48);
  // An empty title is a case of its own, registered below as animation-only.
  panel->setCustomTitle(title);
  panel->startAnimation();
  // release() gives up ownership, so stage gets a bare pointer and nothing in this function
  // deletes the panel afterwards.
  return stage(panel.release(), QSize(240, 48));
}

GalleryRegistration overlays([](GalleryRegistry& r) {
  r.add("controls/TaskStopAnimationView/abort", [] { return taskStop(QStringLiteral("Abort")); });
  r.add("controls/TaskStopAnimationView/animation-only", [] { return taskStop(QString()); });
  r.add("controls/TaskStopAnimationView/long-title", [] {
    return taskStop(QStringLiteral("Stopping the clone, please wait"));
  });
  r.add("controls/NTFSConvertAnimationView/normal", [] {
    auto panel = vc::kit::createFromNib<NTFSConvertAnimationView>();
    // Unlike in taskStop, the panel gets no size of its own here; the 120 by 40 is passed to stage
    // alone.
    panel->startAnimation();
    return stage(panel.release(), QSize(120, 40));
  });
});

}  // namespace
