#include "ViewController/Main/Top/Model/SidebarDataFetcher.h"

#include "Shared/Defaults.h"
#include "Shared/NotificationNames.h"
#include "Extension/Localize.h"
#include "Kit/Bundle.h"
#include "Platform/NotificationCenter.h"
#include "Tools/ConsoleLog.h"

std::shared_ptr<SidebarDataFetcher> SidebarDataFetcher::shared() {
  static const std::shared_ptr<SidebarDataFetcher> fetcher =
      std::make_shared<SidebarDataFetcher>(vc::NotificationCenter::defaultCenter(), Defaults::standard());
  return fetcher;
}

SidebarDataFetcher::SidebarDataFetcher(vc::NotificationCenter& center, Defaults& defaults)
    : center_(center), defaults_(defaults) {}

SidebarDataFetcher::DiskRecords SidebarDataFetcher::externalFirst(const DiskList& list) {
  DiskRecords sorted;
  sorted.reserve(list.size());
  for (const UIDiskEntry& d : list)
    if (d.isExternal) sorted.push_back(std::make_shared<const UIDiskEntry>(d));
  for (const UIDiskEntry& d : list)
    if (!d.isExternal) sorted.push_back(std::make_shared<const UIDiskEntry>(d));
  return sorted;
}

void SidebarDataFetcher::store(DiskRecords records) {
  auto next = std::make_shared<const DiskRecords>(std::move(records));
  std::lock_guard lock(m_);
  current_ = std::move(next);
}

void SidebarDataFetcher::getSidebarAllDiskData(const std::optional<DiskList>& list) {
  if (!list) {
    ConsoleLog::info(QStringLiteral("Invalid type"));
    return;
  }
  store(externalFirst(*list));
}

void SidebarDataFetcher::updateSidebarData(const std::optional<DiskList>& list) {
  if (!list) {
    ConsoleLog::info(QStringLiteral("Invalid type"));
    return;
  }
  store(externalFirst(*list));
  if (!defaults_.get(DefaultsKeys::isTasking)) center_.post(NotificationName::diskChanged);
}

SidebarDataFetcher::DiskRecords SidebarDataFetcher::latestRecords() const {
  std::shared_ptr<const DiskRecords> snapshot;
  {
    std::lock_guard lock(m_);
    snapshot = current_;
  }
  return *snapshot;
}

SidebarDataFetcher::DiskList SidebarDataFetcher::getLatestDiskEntry() const {
  DiskList list;
  for (const auto& d : latestRecords()) list.push_back(*d);
  return list;
}

std::vector<HeaderModelPtr> SidebarDataFetcher::getLatestDiskData() const {
  return convertUIDiskEntriesToHeaderModels(latestRecords(), &defaults_);
}

std::vector<HeaderModelPtr> SidebarDataFetcher::convertUIDiskEntriesToHeaderModels(const DiskRecords& disks,
                                                                                    const Defaults* defaults) {
  std::vector<HeaderModelPtr> result;
  for (const auto& disk : disks) {
    if (!disk) continue;
    const QString english = QString::fromLatin1(disk->isExternal ? "External" : "Internal");
    const QString category =
        defaults ? localize(english, *defaults, vc::kit::Bundle::main()) : localize(english);
    bool haveCategory = false;
    for (const auto& node : result)
      haveCategory = haveCategory || (node->headerType == HeaderType::category && node->headerName == category);
    if (!haveCategory)
      result.push_back(std::make_shared<HeaderModel>(QString(), category, HeaderType::category, disk,
                                                     std::vector<RowModelPtr>{}));
    std::vector<RowModelPtr> rows;
    for (const UIVolumeEntry& volume : disk->pArrVolume) {
      // The rows keep the disk's record alive and point into it.
      std::shared_ptr<const UIVolumeEntry> entry(disk, &volume);
      rows.push_back(std::make_shared<RowModel>(QString::fromStdString(volume.volumeName.value_or("")),
                                                QStringLiteral("disk_selected"), entry));
    }
    result.push_back(std::make_shared<HeaderModel>(QStringLiteral("icon_leftbar_disk_normal"),
                                                   QString::fromStdString(disk->diskName.value_or("")),
                                                   HeaderType::header, disk, std::move(rows)));
  }
  return result;
}
