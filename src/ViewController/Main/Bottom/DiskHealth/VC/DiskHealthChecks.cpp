// The health sheet's disk list, its access and support checks and its panels.
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "View/CanTruncatedTextField.h"
#include "View/HighLightButton.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthTexts.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthViewController.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthLoadingView.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthNotSupportView.h"

void DiskHealthViewController::diskChanged() { getLatestAllDisk(); }

void DiskHealthViewController::getLatestAllDisk() {
  std::shared_ptr<Guard> guard = guard_;
  filterNotSupportHealthDisk(env_.sidebarDisks(), [guard](std::vector<UIDiskEntry> kept) {
    // The list is stored on the main queue, where it is read.
    onMain(guard, [kept = std::move(kept)](DiskHealthViewController& self) {
      self.diskEntries_ = kept;
      self.diskListDataSourceArray_.clear();
      if (self.diskEntries_.empty()) return;
      self.diskListDataSourceArray_ = self.getDiskListViewDataSource(self.diskEntries_);
      // The current disk stays the one to show, also when it has gone.
      const UIDiskEntry disk = self.currentDiskEntry_.value_or(self.diskEntries_.front());
      self.getDiskHealthData(disk);
    });
  });
}

void DiskHealthViewController::filterNotSupportHealthDisk(const std::vector<UIDiskEntry>& disks,
                                                          std::function<void(std::vector<UIDiskEntry>)> completion) {
  std::vector<std::string> identifiers;
  for (const UIDiskEntry& d : disks) identifiers.push_back(d.diskIdentifier.value_or(std::string()));
  diskHealthCore_->setPQuerySupportCallback(
      [disks, completion](const std::map<std::string, DiskSmartSupportInfo>& answers) {
        std::vector<UIDiskEntry> kept;
        for (const UIDiskEntry& d : disks) {
          const auto found = answers.find(d.diskIdentifier.value_or(std::string()));
          if (found != answers.end() && found->second.bsmart_support) kept.push_back(d);
        }
        if (completion) completion(std::move(kept));
      });
  diskHealthCore_->queryDiskSmartSupport(identifiers);
}

QStringList DiskHealthViewController::getDiskListViewDataSource(const std::vector<UIDiskEntry>& disks) const {
  QStringList rows;
  for (const UIDiskEntry& d : disks) rows << getCurrentDiskLabelValue(d);
  return rows;
}

QString DiskHealthViewController::getCurrentDiskLabelValue(const UIDiskEntry& disk) const {
  return DiskHealthTexts::diskText(disk, [this](const char* english) { return text(english); });
}

void DiskHealthViewController::setCurrentDiskEntry(const std::optional<UIDiskEntry>& disk) {
  currentDiskEntry_ = disk;
  if (!disk) return;
  currentDiskLabel_->setTextWithEllipsis(getCurrentDiskLabelValue(*disk));
  checkDiskAccess(disk, [this, disk = *disk](bool readable) {
    if (!readable) return;
    checkIsDiskSupportHealth(disk, [this](bool supported) {
      isShowDiskHealthNotSupportView(!supported);
      // The disk current now: a newer choice wins over the one checked.
      if (supported && currentDiskEntry_) getDiskHealthData(*currentDiskEntry_);
    });
  });
}

void DiskHealthViewController::getDiskHealthData(const UIDiskEntry& disk) {
  if (!disk.isExternal) {
    loadingHealthData(disk);
    return;
  }
  checkDiskAccess(disk, [this, disk](bool readable) {
    if (readable) loadingHealthData(disk);
  });
}

void DiskHealthViewController::checkDiskAccess(const std::optional<UIDiskEntry>& disk,
                                               std::function<void(bool readable)> then) {
  if (disk && !disk->isExternal) {
    isShowCheckAccessView(false);
    then(true);
    return;
  }
  auto checks = std::make_shared<SetupChecks>();
  offMain([env = env_, checks] { *checks = runSetupChecks(env); },
          [checks, identifier = disk ? disk->diskIdentifier : std::nullopt,
           then = std::move(then)](DiskHealthViewController& self) {
            // A disk chosen meanwhile wins over the one checked.
            if (self.currentDiskEntry_ && self.currentDiskEntry_->diskIdentifier != identifier) return;
            const DiskHealthTexts::AccessOutcome outcome = DiskHealthTexts::accessOutcome(checks->sip, checks->driver);
            self.checkAccessView_->followGuideButton()->setEnabled(outcome.followGuideEnabled);
            self.checkAccessView_->penddingButton()->setEnabled(outcome.penddingEnabled);
            // The worker answers in the order of the checks, each on its own
            // turn of the main queue: a later check cannot overtake this one.
            self.applyCheckAccessView(outcome.panelShown);
            then(outcome.readable);
          });
}

DiskHealthViewController::SetupChecks DiskHealthViewController::runSetupChecks(const DiskHealthEnvironment& env) {
  const std::optional<std::string> volume = env.runningOSVolume();
  SetupChecks checks;
  checks.sip = env.checkSIPStatus(volume.value_or(std::string()));
  checks.driver = env.checkATASmartDriverIsRunning();
  return checks;
}

void DiskHealthViewController::offMain(std::function<void()> work,
                                       std::function<void(DiskHealthViewController&)> then) {
  // The job holds the queue, so the sheet going never waits for it.
  worker_->async([worker = worker_, guard = guard_, work = std::move(work), then = std::move(then)] {
    work();
    onMain(guard, then);
  });
}

void DiskHealthViewController::isShowCheckAccessView(bool show) {
  onMain([show](DiskHealthViewController& self) { self.applyCheckAccessView(show); });
}

void DiskHealthViewController::applyCheckAccessView(bool show) {
  if (show && !isCheckAccessViewAdded_) {
    insertAboveBottomBg(checkAccessView_);
    checkAccessView_->setDelegate(this);
    checkAccessView_->setGeometry(bottomBgView_->geometry());
    isCheckAccessViewAdded_ = true;
  } else if (!show && isCheckAccessViewAdded_) {
    checkAccessView_->setParent(nullptr);
    isCheckAccessViewAdded_ = false;
  }
  statusBgImageView_->setHidden(show);
}

void DiskHealthViewController::checkIsDiskSupportHealth(const UIDiskEntry& disk, std::function<void(bool)> completion) {
  std::shared_ptr<Guard> guard = guard_;
  diskHealthCore_->setPQuerySupportCallbackSingle([guard, completion](const DiskSmartSupportInfo& info) {
    const bool supported = info.bsmart_support;
    onMain(guard, [completion, supported](DiskHealthViewController&) {
      if (completion) completion(supported);
    });
  });
  diskHealthCore_->queryDiskSmartSupportSingle(disk.diskIdentifier.value_or(std::string()));
}

void DiskHealthViewController::isShowDiskHealthNotSupportView(bool show) {
  onMain([show](DiskHealthViewController& self) {
    if (show && !self.isDiskHealthNotSupportViewAdded_) {
      self.insertAboveBottomBg(self.diskHealthNotSupportView_);
      self.placeBelowPicker(self.diskHealthNotSupportView_);
      self.isDiskHealthNotSupportViewAdded_ = true;
    } else if (!show && self.isDiskHealthNotSupportViewAdded_) {
      self.diskHealthNotSupportView_->setParent(nullptr);
      self.isDiskHealthNotSupportViewAdded_ = false;
    }
  });
}

void DiskHealthViewController::startLoadingAnimation() {
  onMain([](DiskHealthViewController& self) {
    self.insertAboveBottomBg(self.diskHealthLoadingView_);
    self.placeBelowPicker(self.diskHealthLoadingView_);
    self.diskHealthLoadingView_->startAnimation();
    self.refreshButton_->setEnabled(false);
    self.removeListView();
  });
}

void DiskHealthViewController::stopLoadingAnimation() {
  onMain([](DiskHealthViewController& self) {
    if (self.isLoadingViewAdded()) {
      self.diskHealthLoadingView_->stopAnimation();
      self.diskHealthLoadingView_->setParent(nullptr);
    }
    self.refreshButton_->setEnabled(true);
    self.removeListView();
  });
}

void DiskHealthViewController::insertAboveBottomBg(QWidget* panel) {
  if (panel->parentWidget() != this) panel->setParent(this);
  // Directly above the lower area in the drawing order: under whatever lay
  // above it before, so a panel put in earlier stays on top.
  QWidget* above = nullptr;
  bool passed = false;
  for (QObject* child : children()) {
    if (child == bottomBgView_) {
      passed = true;
    } else if (passed && child != panel && child->isWidgetType()) {
      above = static_cast<QWidget*>(child);
      break;
    }
  }
  if (above) {
    panel->stackUnder(above);
  } else {
    panel->raise();
  }
  panel->show();
}

void DiskHealthViewController::placeBelowPicker(QWidget* panel) {
  const int top = topBgView_->geometry().bottom() + 1;
  panel->setGeometry(0, top, width(), height() - top);
}
