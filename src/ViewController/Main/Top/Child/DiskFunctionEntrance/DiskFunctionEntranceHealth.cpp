// The disk-health row and its refresh timer.
#include "ViewController/Main/Top/Child/DiskFunctionEntrance/DiskFunctionEntranceViewController.h"

#include "Shared/AppConstants.h"
#include "Shared/NotificationNames.h"
#include "Shared/UserInfoKeys.h"
#include "Extension/AttributedText.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "Kit/Bundle.h"
#include "Platform/Dispatch.h"
#include "Tools/ConsoleLog.h"

namespace {

QColor hex(const char* h) { return colorWithHex(QString::fromLatin1(h)); }

// The looks of the two styled titles; untranslated titles carry no markers.
std::vector<TextMarker> valueMarkers() {
  return {{QStringLiteral("#1"), sfProFont(13), hex(AppConstants::blackColorHex)},
          {QStringLiteral("#2"), sfProBoldFont(13), hex("#13AD40")},
          {QStringLiteral("#3"), sfProBoldFont(13), hex("#F98E05")}};
}

std::vector<TextMarker> missingExtensionMarkers() {
  return {{QStringLiteral("#1"), sfProFont(13), hex(AppConstants::blackColorHex)},
          {QStringLiteral("#2"), sfProMediumFont(13), hex("#F81E39")}};
}

}  // namespace

FunctionEntranceRowView* DiskFunctionEntranceViewController::getDiskHealthEntranceRowView() {
  FunctionEntranceRowView* row = rows_[size_t(Row::diskHealth)];
  QString button = text("S.M.A.R.T");
  row->titleLabel()->setTextWithEllipsis(text("Disk health is valid"));
  row->iconImageView()->setNamedImage(QStringLiteral("icon_function_health"), vc::kit::Bundle::main());
  row->setButtonTitle(button);
  row->setIsBitLockerItem(false);
  row->setButtonTitle(button);
  const bool external = diskEntry_ && diskEntry_->isExternal;
  if (external) {
    // The driver check runs a tool: on a worker, its answer back here.
    std::shared_ptr<Guard> guard = guard_;
    const std::string identifier = currentHealthIdentifier();
    vc::Dispatch::global().async([guard, identifier, running = env_.smartDriverRunning] {
      const bool driverRunning = running();
      onMain(guard, [identifier, driverRunning](DiskFunctionEntranceViewController& page) {
        if (page.currentHealthIdentifier() != identifier) return;  // another disk was chosen meanwhile
        if (!driverRunning) page.rows_[size_t(Row::diskHealth)]->setButtonTitle(page.text("Learn more"));
        page.setDiskHealthEntranceRowViewParam(driverRunning);
      });
    });
  } else {
    setDiskHealthEntranceRowViewParam(true);
  }
  QPointer<DiskFunctionEntranceViewController> self(this);
  row->buttonOnClick = [self] {
    if (!self) return;
    ConsoleLog::info(QStringLiteral("disk health"));
    std::any disk;
    if (self->diskEntry()) disk = *self->diskEntry();
    self->env_.center->post(NotificationName::diskFunctionEntranceJumpToAnotherVC,
                            {{UserInfoKey::diskFunctionEntranceTypeKey,
                              std::string(rawValue(DiskFunctionEntranceType::diskHealth))},
                             {UserInfoKey::diskHealthCurrentDiskEntryKey, disk}});
  };
  return row;
}

void DiskFunctionEntranceViewController::setDiskHealthEntranceRowViewParam(bool hasDiskAccess) {
  if (!hasDiskAccess) {
    showHealthTitle(text("Disk health is Unknown (Request to install extension)"), false);
    return;
  }
  const std::string identifier = currentHealthIdentifier();
  std::shared_ptr<Guard> guard = guard_;
  // smartctl answers on the engine's queue; the row changes here.
  diskHealthCore_->setPQuerySupportCallbackSingle([guard, identifier](const DiskSmartSupportInfo& info) {
    onMain(guard, [info, identifier](DiskFunctionEntranceViewController& page) {
      if (page.currentHealthIdentifier() == identifier) page.showHealthSupport(info);
    });
  });
  diskHealthCore_->queryDiskSmartSupportSingle(identifier);
}

void DiskFunctionEntranceViewController::showHealthSupport(const DiskSmartSupportInfo& info) {
  FunctionEntranceRowView* row = rows_[size_t(Row::diskHealth)];
  if (!info.bsmart_support) {
    healthRowHidden_ = true;
    row->hide();
    return;
  }
  if (info.diskIdentifer.value_or(std::string()) != currentHealthIdentifier()) return;
  healthRowHidden_ = false;
  if (row->parentWidget()) row->show();
  getDiskHealthDataAndUpdateDisplay();
  startHealthTimer();
}

std::string DiskFunctionEntranceViewController::currentHealthIdentifier() const {
  return diskEntry_ ? diskEntry_->diskIdentifier.value_or(std::string()) : std::string();
}

void DiskFunctionEntranceViewController::getDiskHealthData(const std::shared_ptr<const UIDiskEntry>& disk,
                                                           HealthCompletion completion) {
  const std::string identifier = disk ? disk->diskIdentifier.value_or(std::string()) : std::string();
  diskHealthCore_->setPSmartInfoCallback([completion](const std::optional<DiskHealthSmartInfo>& info) {
    const QString life = EntranceLayout::remainingLifeText(info ? std::optional(info->healthValue) : std::nullopt);
    const QString temperature = EntranceLayout::temperatureText(info ? std::optional(info->tempValue) : std::nullopt);
    if (completion) completion(life, temperature);
  });
  diskHealthCore_->queryDiskSmartInfo(identifier);
}

void DiskFunctionEntranceViewController::getDiskHealthDataAndUpdateDisplay() {
  std::shared_ptr<Guard> guard = guard_;
  getDiskHealthData(diskEntry_, [guard](const QString& life, const QString& temperature) {
    // On the engine's queue: an answer for a page that has gone is dropped.
    onMain(guard, [life, temperature](DiskFunctionEntranceViewController& page) {
      page.showHealthTitle(EntranceLayout::fillFormat(
                               page.text("Disk health is valid (Remaining life %@, temprature %@)"), {life, temperature}),
                           true);
    });
  });
}

void DiskFunctionEntranceViewController::showHealthTitle(const QString& whole, bool valuesStyle) {
  const AttributedString styled = markedText(whole, sfProBoldFont(13), hex(AppConstants::blackColorHex),
                                             valuesStyle ? valueMarkers() : missingExtensionMarkers());
  // The row's title is one plain line in the row's own bold style; runs a
  // translation marks keep that style.
  rows_[size_t(Row::diskHealth)]->titleLabel()->setTextWithEllipsis(styled.text());
}

void DiskFunctionEntranceViewController::startHealthTimer() {
  if (healthTimer_ != 0) return;
  healthTimer_ = env_.scheduler->every(updateInterval, this, [this] { updateHealthData(); });
}

void DiskFunctionEntranceViewController::stopHealthTimer() {
  if (healthTimer_ == 0) return;
  env_.scheduler->cancel(healthTimer_);
  healthTimer_ = 0;
}

void DiskFunctionEntranceViewController::updateHealthData() { getDiskHealthDataAndUpdateDisplay(); }
