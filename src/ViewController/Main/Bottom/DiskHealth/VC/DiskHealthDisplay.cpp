// The health sheet's SMART request, the display of an answer and its usage
// reports.
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "Shared/AppConstants.h"
#include "Extension/ColorExtension.h"
#include "Extension/FontExtension.h"
#include "FuncLayer/LibDiskHealth/DiskHealthCore.h"
#include "Kit/Bundle.h"
#include "LogicalLayer/InfoLogModule/HomeInfo.h"
#include "Tools/TextHelper.h"
#include "View/CanTruncatedTextField.h"
#include "View/StaticTextViews.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthTexts.h"
#include "ViewController/Main/Bottom/DiskHealth/VC/DiskHealthViewController.h"
#include "ViewController/Main/Bottom/DiskHealth/View/DiskHealthTableView.h"

namespace {

QColor hex(const char* h) { return colorWithHex(QString::fromLatin1(h)); }

std::string prettyJson(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

// What the display reads when no record arrived: every number 0, every text
// and the row list absent.
DiskHealthSmartInfo emptyRecord() {
  DiskHealthSmartInfo r;
  r.healthValue = r.tempValue = r.rotationRate = 0;
  r.powerOnHours = r.powerOnCount = r.totalHostWrite = r.totalHostRead = r.dataUnitsWritten = r.dataUnitsRead = 0;
  r.serailNumber.reset();
  r.transferMode.reset();
  r.firmwareVersion.reset();
  r.attributeArray.reset();
  return r;
}

void setTextColor(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

}  // namespace

void DiskHealthViewController::loadingHealthData(const UIDiskEntry& disk) {
  startLoadingAnimation();
  const std::string identifier = disk.diskIdentifier.value_or(std::string());
  std::shared_ptr<Guard> guard = guard_;
  diskHealthCore_->setPSmartInfoCallback([guard](const std::optional<DiskHealthSmartInfo>& info) {
    // Queued in this order: the values show before the loading panel goes.
    onMain(guard, [info](DiskHealthViewController& self) { self.showSmartInfo(info); });
    onMain(guard, [](DiskHealthViewController& self) { self.stopLoadingAnimation(); });
  });
  if (diskIdentifierBackup_ != identifier) {
    diskIdentifierBackup_ = identifier;
    sendReport("Click_SelectDisk", prettyJson(QJsonObject{{QStringLiteral("disk"), QString::fromStdString(identifier)}}));
  }
  // The reports name the setup's state, which the checks find on the worker.
  auto checks = std::make_shared<SetupChecks>();
  offMain([env = env_, checks] { *checks = runSetupChecks(env); },
          [identifier, checks](DiskHealthViewController& self) {
            const std::string status = DiskHealthTexts::setupStatus(checks->sip, checks->driver);
            HomeInfo::sendClickDiskHealth(identifier, status);
            self.sendStartInfo(status);
            self.diskHealthCore_->queryDiskSmartInfo(identifier);
          });
}

void DiskHealthViewController::sendStartInfo(const std::string& setupStatus) {
  const QJsonObject status{{QStringLiteral("setup_status"), QString::fromLatin1(setupStatus.c_str())}};
  sendReport("Info_DiskHealthStart", QJsonDocument(status).toJson(QJsonDocument::Compact).toStdString());
}

void DiskHealthViewController::sendReport(const char* event, const std::string& attribute) {
  env_.sendInfo(kReportPage, event, attribute);
}

void DiskHealthViewController::setDiskHealthSmartInfo(const std::optional<DiskHealthSmartInfo>& info) {
  onMain([info](DiskHealthViewController& self) { self.showSmartInfo(info); });
}

void DiskHealthViewController::showSmartInfo(const std::optional<DiskHealthSmartInfo>& info) {
  const DiskHealthSmartInfo record = info ? *info : emptyRecord();
  std::string status;
  showHealthBlock(record, status);
  showTemperatureBlock(record);
  showDetailRows(record);
  sendResultReport(record, status);
  diskHealthAttributeEntries_ = record.attributeArray.value_or(std::vector<DiskHealthAttributeThresholdEntry>{});
  tableView_->reloadData();
}

void DiskHealthViewController::showHealthBlock(const DiskHealthSmartInfo& info, std::string& reportStatus) {
  const char* image = nullptr;
  const char* word = nullptr;
  QColor colour;
  switch (info.healthStatus) {
    case twkDiskHealthStatusNone:
      image = "icon_status_none", word = "Unkown", colour = hex(AppConstants::grayColorHex);
      break;
    case twkDiskHealthStatusGood:
      image = "icon_status_good", word = "Good", colour = hex("#2DBD8B"), reportStatus = "good";
      break;
    case twkDiskHealthStatusBad:
    case twkDiskHealthStatusCritical:
      image = "icon_status_bad", word = "Bad", colour = hex("#FF5327"), reportStatus = "bad";
      break;
    default: return;  // an unknown judgement leaves the block as it was
  }
  statusBgImageView_->setNamedImage(QString::fromLatin1(image), vc::kit::Bundle::main());
  currentStatusLabel_->setTextWithEllipsis(text(word));
  currentStatusLabel_->setCustomTextColor(colour);
  const QString percent = DiskHealthTexts::percentText(info.healthStatus, info.healthValue);
  statusPrecentLabel_->setText(percent);
  statusPrecentLabel_->setToolTip(percent);
}

void DiskHealthViewController::showTemperatureBlock(const DiskHealthSmartInfo& info) {
  const char* image = nullptr;
  const char* word = nullptr;
  QColor colour;
  switch (info.tempStatus) {
    case twkDiskTemperatureStatusNone:
      image = "icon_temprature_none", word = "Unkown", colour = hex(AppConstants::grayColorHex);
      break;
    case twkDiskTemperatureStatusNormal: image = "icon_temprature_normal", word = "Normal", colour = hex("#308FFF"); break;
    case twkDiskTemperatureStatusWarning:
      image = "icon_temprature_warning", word = "Warning", colour = hex("#FF5327");
      break;
    default: return;
  }
  tempratureBgImageView_->setNamedImage(QString::fromLatin1(image), vc::kit::Bundle::main());
  tempratureTypeLabel_->setTextWithEllipsis(text(word));
  setTextColor(currentTempratureLabel_, colour);
  const QString value = DiskHealthTexts::temperatureText(info.tempValue);
  currentTempratureLabel_->setText(value);
  currentTempratureLabel_->setToolTip(value);
}

void DiskHealthViewController::showDetailRows(const DiskHealthSmartInfo& info) {
  using namespace DiskHealthTexts;
  const QString values[] = {countText(info.powerOnHours),   countText(info.powerOnCount),
                            rotationText(info.rotationRate), bytesText(info.dataUnitsWritten),
                            bytesText(info.dataUnitsRead),   optionalText(info.firmwareVersion)};
  for (size_t i = 0; i < 6; ++i) {
    bottomRightLabels_[i]->setText(values[i]);
    bottomRightLabels_[i]->setToolTip(values[i]);
  }
  static_cast<CanTruncatedTextField*>(bottomRightLabels_[6])->setTextWithEllipsis(optionalText(info.serailNumber));
  const QString mode = optionalText(info.transferMode);
  bottomRightTextView8_->setString(mode);
  const double needed = TextViewHelper::calculateTextViewHeight(QSizeF(0, 0), mode, sfProFont(13),
                                                                bottomRightTextView8_->width());
  bottomRightTextView8Height_ = static_cast<int>(std::ceil(needed));
  bottomRightTextView8_->resize(bottomRightTextView8_->width(), bottomRightTextView8Height_);
}

void DiskHealthViewController::sendResultReport(const DiskHealthSmartInfo& info, const std::string& status) {
  QJsonObject indicators;
  for (const DiskHealthAttributeThresholdEntry& row :
       info.attributeArray.value_or(std::vector<DiskHealthAttributeThresholdEntry>{}))
    indicators[QString::number(row.idValue)] = QString::number(row.current);
  const QString disk =
      currentDiskEntry_ ? QString::fromStdString(currentDiskEntry_->diskName.value_or(std::string())) : QString();
  const QJsonObject report{{QStringLiteral("disk"), disk},
                           {QStringLiteral("status"), QString::fromStdString(status)},
                           {QStringLiteral("temprature"), currentTempratureLabel_->text()},
                           {QStringLiteral("smart_indicators"), indicators}};
  sendReport("Result_LoadDiskInfo", prettyJson(report));
}
