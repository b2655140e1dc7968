// WipeChoice: what the wiper's steps hand on: the whole disk or the volume
// picked on the first step, and the method and the scope picked on the
// second.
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
  bool freeSpace = false;  // only the free clusters, the files stay

  // A volume whose file system's free clusters the wiper reads (FAT16,
  // FAT32, exFAT, NTFS) can lose only its free space; a whole disk, or any
  // other volume, only everything.
  bool freeSpacePossible() const {
    if (!volume || volume->bEncrypted) return false;
    const QString fs = QString::fromStdString(volume->filesystemName.value_or(std::string()));
    if (fs.contains(QLatin1String("BitLocker"), Qt::CaseInsensitive)) return false;
    for (const char* name : {"FAT32", "FAT16", "ExFAT", "NTFS"})
      if (fs.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
  }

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
