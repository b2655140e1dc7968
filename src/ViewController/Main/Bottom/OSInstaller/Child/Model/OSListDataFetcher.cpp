#include "ViewController/Main/Bottom/OSInstaller/Child/Model/OSListDataFetcher.h"

#include "Shared/NotificationNames.h"
#include "Tools/ConsoleLog.h"
#include "Platform/NotificationCenter.h"

std::shared_ptr<OSListDataFetcher> OSListDataFetcher::shared() {
  static const auto store = std::make_shared<OSListDataFetcher>(vc::NotificationCenter::defaultCenter());
  return store;
}

OSListDataFetcher::OSListDataFetcher(vc::NotificationCenter& center) : center_(center) {}

void OSListDataFetcher::addOSEntryDataArray(const std::optional<ProductList>& list) {
  if (!list) {
    ConsoleLog::info(QStringLiteral("osEntryArray is empty"));
    return;
  }
  {
    std::lock_guard lock(m_);
    list_ = *list;
  }
  center_.post(NotificationName::fetchedAllOnlineOS);
}

OSListDataFetcher::ProductList OSListDataFetcher::getLatestOSEntryData() const {
  std::lock_guard lock(m_);
  return list_;
}
