// OsInstallerTaskFactory: builds the installer maker's tasks (types 3, 4
// and 5) with the engine's environment (catalog address, folders, tools,
// waits); the default one is this Mac's.
#pragma once

#include <chrono>

#include "FuncLayer/LibOsInstaller/OsInstallerCore/OsInstaller.h"
#include "LogicalLayer/TaskModule/TaskEngines.h"

class OsInstallerTaskFactory : public InstallerTaskFactory {
 public:
  explicit OsInstallerTaskFactory(OsInstallerEnvironment environment = {},
                                  std::chrono::milliseconds settle = std::chrono::seconds(5))
      : environment_(std::move(environment)), settle_(settle) {}

  std::shared_ptr<MacOsListTaskPort> makeMacOsList() override;
  std::shared_ptr<InstallerTaskPort> makeInstaller() override;

 private:
  const OsInstallerEnvironment environment_;
  const std::chrono::milliseconds settle_;
};
