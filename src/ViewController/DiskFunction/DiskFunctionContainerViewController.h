// DiskFunctionContainerViewController: the right-hand screen of a selected
// disk or volume, made anew for every selection from the device's record
// and its kind. Until the function entrance is built in, it shows the
// device's name, identifier and size as a heading.
//
// Threads: main thread only.
#pragma once

#include <QLabel>

#include <memory>

#include "App/SharedEnums.h"
#include "Kit/View.h"
#include "LogicalLayer/UIDiskEntry.h"

class DiskFunctionContainerViewController : public vc::kit::View {
  Q_OBJECT
 public:
  DiskFunctionContainerViewController(std::shared_ptr<const UIDiskEntry> diskEntry, DiskType diskType,
                                      QWidget* parent = nullptr);
  DiskFunctionContainerViewController(std::shared_ptr<const UIVolumeEntry> volumeEntry, DiskType diskType,
                                      QWidget* parent = nullptr);

  DiskType diskType() const { return diskType_; }
  const std::shared_ptr<const UIDiskEntry>& diskEntry() const { return diskEntry_; }
  const std::shared_ptr<const UIVolumeEntry>& volumeEntry() const { return volumeEntry_; }
  QString titleText() const { return title_->text(); }

 private:
  void build(const QString& name, const QString& detail);

  std::shared_ptr<const UIDiskEntry> diskEntry_;
  std::shared_ptr<const UIVolumeEntry> volumeEntry_;
  DiskType diskType_;
  QLabel* title_;
  QLabel* detail_;
};

// The screen of a feature button until that feature's screens are built in:
// the feature's title as a heading.
class FeatureScreen : public vc::kit::View {
  Q_OBJECT
 public:
  FeatureScreen(const QString& feature, QWidget* parent = nullptr);
  QString feature() const { return feature_; }

 private:
  QString feature_;
};
