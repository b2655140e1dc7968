// WipeChoice: what the wiper's steps hand on: the whole disk or the volume
// picked on the first step, and the method picked on the second.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "Shared/SharedEnums.h"
#include "LogicalLayer/UIDiskEntry.h"
#include "LogicalLayer/UIVolumeEntry.h"

struct WipeChoice {
  DiskWiperType type = DiskWiperType::wholeDisk;
  std::optional<UIDiskEntry> disk;      // whole disk
  std::optional<UIVolumeEntry> volume;  // container
  std::optional<DiskWiperMethodType> method;
  QString methodName;

  // "disk4" or "disk4s2".
  std::string identifier() const {
    if (disk) return disk->diskIdentifier.value_or(std::string());
    return volume ? volume->diskIdentifier.value_or(std::string()) : std::string();
  }
  // The name a person knows it by.
  QString displayName() const {
    if (disk) return QString::fromStdString(disk->diskName.value_or(identifier()));
    const std::string name = volume ? volume->volumeName.value_or(std::string()) : std::string();
    return QString::fromStdString(name.empty() ? identifier() : name);
  }
};
