/*
 * Gives the task module its collectors behind the sink interfaces. Each call makes a new object,
 * so tasks do not share stored values, and shared ownership decides how long it lives.
 */
#include "LogicalLayer/InfoLogModule/InfoCollectTaskReports.h"

#include "LogicalLayer/InfoLogModule/BitLockerInfo.h"
#include "LogicalLayer/InfoLogModule/CloneInfo.h"
#include "LogicalLayer/InfoLogModule/Fat2ExfatInfo.h"

std::shared_ptr<CloneInfoSink> InfoCollectTaskReports::makeCloneInfo() { return std::make_shared<CloneInfo>(); }

std::shared_ptr<Fat2ExfatInfoSink> InfoCollectTaskReports::makeFat2ExfatInfo() {
  return std::make_shared<Fat2ExfatInfo>();
}

std::shared_ptr<BitLockerInfoSink> InfoCollectTaskReports::makeBitLockerInfo() {
  return std::make_shared<BitLockerInfo>();
}
