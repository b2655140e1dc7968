// InfoCollectTaskReports: the collectors that send, for the task module.
// The application installs it at start-up:
//   TaskModule::sharedInstance().SetUsageReports(std::make_shared<InfoCollectTaskReports>());
#pragma once

#include "LogicalLayer/TaskModule/TaskUsageReports.h"

class InfoCollectTaskReports : public TaskUsageReports {
 public:
  std::shared_ptr<CloneInfoSink> makeCloneInfo() override;
  std::shared_ptr<Fat2ExfatInfoSink> makeFat2ExfatInfo() override;
  std::shared_ptr<BitLockerInfoSink> makeBitLockerInfo() override;
};
