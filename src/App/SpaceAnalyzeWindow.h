// SpaceAnalyzeWindow: what the function entrance asks of a space-analysis
// window (the window controller a storyboard makes): the mount point it
// analyses, kept as its content's represented object, and the volume to
// analyse, which starts the analysis. Windows are told apart by the mount
// point text alone.
//
// Threads: main thread only.
#pragma once

#include <QString>

#include <optional>

#include "LogicalLayer/UIVolumeEntry.h"

class SpaceAnalyzeWindow {
 public:
  virtual ~SpaceAnalyzeWindow() = default;
  virtual QString representedObject() const = 0;
  virtual void setRepresentedObject(const QString& mountPoint) = 0;
  // Shows the progress and starts the analysis of the volume's mount point;
  // nothing for a volume without one.
  virtual void setVolumeEntry(const std::optional<UIVolumeEntry>& volume) = 0;
};
