/*
 * Hands each new task its own copy of the stored environment, typed as a port so that callers need
 * not know the concrete classes.
 */
#include "LogicalLayer/TaskModule/OsInstaller/OsInstallerTaskFactory.h"

#include "LogicalLayer/TaskModule/OsInstaller/GetMacOsList.h"
#include "LogicalLayer/TaskModule/OsInstaller/OsUDiskInstallerMake.h"

std::shared_ptr<MacOsListTaskPort> OsInstallerTaskFactory::makeMacOsList() {
  return std::make_shared<GetMacOsList>(environment_);
}

std::shared_ptr<InstallerTaskPort> OsInstallerTaskFactory::makeInstaller() {
  return std::make_shared<OsUDiskInstallerMake>(environment_, settle_);
}
