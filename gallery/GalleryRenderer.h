// GalleryRenderer: renders every entry of the registry into a folder:
//   <group>/<name>/<state>.png    one picture per entry
//   sheets/<group>.png            the group's pictures side by side, captioned
//   index.txt                     "<file>\t<width>x<height>" per entry
//   index.html                    the pictures by group, for a browser
// An entry fails when its factory gives nothing, its picture is empty or
// wholly transparent, or the file cannot be written.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "GalleryRegistry.h"

struct GalleryReport {
  int written = 0;
  QStringList failures;  // "<path>: why"
};

struct GalleryOptions {
  // Runs on each widget after its prepare step, before the grab; for an
  // entry made as an image, on each window it paints.
  std::function<void(const QString& path, QWidget& widget)> inspect;
  // Groups left out (pictures without texts).
  QStringList skipGroups;
};

GalleryReport renderGallery(const GalleryRegistry& registry, const QString& outDir, const GalleryOptions& options = {});
