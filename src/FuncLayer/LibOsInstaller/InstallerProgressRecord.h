// InstallerProgressRecord: where the installer maker's task-layer operations
// put their values: the task's progress record, reached through a callable
// the task makes (it holds the task weakly, so a report that arrives after
// the task is gone goes nowhere). Empty: no record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

using InstallerProgressRecord = std::function<void(int32_t value, uint32_t stage)>;
// Where a failure's reason for the user goes, before its value: the task's
// record too. Empty: nowhere.
using InstallerFailureReason = std::function<void(const std::string& reason)>;
// 0 when the target may be erased now, else the finish code to end with.
using InstallerTargetCheck = std::function<int64_t()>;
