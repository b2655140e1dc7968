// The bundle's own pictures: every image at its own size, and every
// animation at four points of its loop (and its GIF, where there is one).
#include <QBuffer>
#include <QImageReader>

#include "GalleryRegistry.h"
#include "Kit/Bundle.h"
#include "Kit/LottieAnimation.h"

namespace {

using vc::kit::Bundle;
using vc::kit::LottieAnimation;

QImage animationFrame(const QString& name, int percent) {
  auto anim = LottieAnimation::load(name);
  if (!anim) return {};
  return anim->frame(anim->frameCount() * percent / 100);
}

// The GIF's frame at half its length, as a player would show it.
QImage gifFrame(const QString& name) {
  QString path = Bundle::main().pathForResource(name, QStringLiteral("gif"));
  QImageReader reader(path);
  int middle = reader.imageCount() / 2;
  QImage frame;
  for (int i = 0; i <= middle && reader.canRead(); ++i) frame = reader.read();
  return frame;
}

GalleryRegistration pictures([](GalleryRegistry& r) {
  // Names are read when the registration runs: the resources are compiled in.
  for (const QString& name : Bundle::main().imageNames()) {
    // A picture's name may hold a blank ("icon_install macos"); a gallery path may not.
    const QString path = QString(name).replace(QLatin1Char(' '), QLatin1Char('_'));
    r.addImage(QStringLiteral("images/%1/normal").arg(path), [name] { return Bundle::main().image(name); });
  }
  for (const QString& name : Bundle::main().animationNames()) {
    for (int percent : {0, 25, 50, 75}) {
      r.addImage(QStringLiteral("animations/%1/frame-%2").arg(name).arg(percent, 2, 10, QLatin1Char('0')),
                 [name, percent] { return animationFrame(name, percent); });
    }
    if (!Bundle::main().pathForResource(name, QStringLiteral("gif")).isEmpty()) {
      r.addImage(QStringLiteral("animations/%1/gif").arg(name), [name] { return gifFrame(name); });
    }
  }
});

}  // namespace
