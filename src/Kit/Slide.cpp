#include "Kit/Slide.h"

#include <cmath>

namespace vc::kit {

std::unique_ptr<Animation> slidePages(QWidget* host, QWidget* from, QWidget* to, int sign, Ms duration,
                                      Scheduler& scheduler,
                                      std::function<void(QPointer<QWidget> leaving, QPointer<QWidget> coming)> settled) {
  const int w = host->width();
  to->setGeometry(host->rect().translated(sign * w, 0));
  to->show();
  to->raise();
  QPointer<QWidget> leaving(from), coming(to);
  AnimationSpec spec;
  spec.duration = duration;
  spec.curve = Curve::easeInEaseOut;
  return std::make_unique<Animation>(
      spec, host,
      [leaving, coming, w, sign](double t) {
        const int dx = int(std::lround(t * w)) * sign;
        if (coming) coming->move(sign * w - dx, 0);
        if (leaving && leaving != coming) leaving->move(-dx, 0);
      },
      [leaving, coming, settled = std::move(settled)] {
        if (coming) coming->move(0, 0);
        if (settled) settled(leaving, coming);
      },
      scheduler);
}

}  // namespace vc::kit
