// InstallerProgressRecord: where the installer maker's task-layer operations
// put their values: the task's progress record, reached through a callable
// the task makes (it holds the task weakly, so a report that arrives after
// the task is gone goes nowhere). Empty: no record.
#pragma once

#include <cstdint>
#include <functional>

using InstallerProgressRecord = std::function<void(int32_t value, uint32_t stage)>;
