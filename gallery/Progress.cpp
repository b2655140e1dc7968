// The progress bars: the determinate bar at several values, and the format
// sheet's bar while it runs and when it has finished.
#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/ViewExtension.h"
#include "GalleryRegistry.h"
#include "Stage.h"
#include "View/CustomProgressView.h"
#include "View/DiskFormatProgressView.h"

namespace {

std::unique_ptr<QWidget> bar(double value) {
  auto* v = new CustomProgressView;
  // As every owner styles it.
  v->setBgColor(colorWithHex("#E1E6E6"));
  v->setProgressColor(colorWithHex("#057AFF"));
  v->setCustomHeight(6);
  v->resize(320, 6);
  // A radius of 3 is half the height of 6, which rounds the ends fully. Change it along with the
  // height.
  bevelWithRadius(v, 3);
  v->setProgress(value);
  return stage(v, QSize(320, 6));
}

std::unique_ptr<QWidget> formatBar(double progress, bool finished) {
  auto* v = new DiskFormatProgressView;
  v->resize(320, 8);
  v->setBgColor(colorWithHex("#F2F2F2"));
  v->setProgressColor(colorWithHex("#5F91C9"));
  v->setCustomHeight(8);
  v->setCornerRadius(4);
  v->setCanMoveScale(0.33);
  v->setProgress(progress);
  // The running sample is simply the one that skips this call. Both samples have the same progress
  // of 0.4, so the finished state is the only difference between them.
  if (finished) v->stopAnimation();
  return stage(v, QSize(320, 8));
}

GalleryRegistration progress([](GalleryRegistry& r) {
  r.add("controls/CustomProgressView/0", [] { return bar(0); });
  r.add("controls/CustomProgressView/50", [] { return bar(0.5); });
  r.add("controls/CustomProgressView/100", [] { return bar(1); });
  // Progress is a fraction with 1 as the full bar, so 1.7 lies beyond the end. bar() passes it on
  // as it is and leaves the handling to the view.
  r.add("controls/CustomProgressView/out-of-range", [] { return bar(1.7); });
  r.add("controls/CustomProgressView/unstyled", [] {
    // Made without bar(), so no colour, height or corner radius is set and the view's own defaults
    // show.
    auto* v = new CustomProgressView;
    v->setProgress(0.3);
    return stage(v, QSize(320, 10));
  });
  r.add("controls/DiskFormatProgressView/running", [] { return formatBar(0.4, false); });
  r.add("controls/DiskFormatProgressView/finished", [] { return formatBar(0.4, true); });
});

}  // namespace
