// AsrOptions: the command line of the block restore tool.
#pragma once

#include <optional>
#include <string>

#include "core/ToolContext.h"

namespace macsim {

struct AsrOptions {
  std::string source, target, sourceVolumeUuid;
  bool erase = false;
};

std::optional<AsrOptions> parseAsr(ToolContext& ctx);
int asrBlockCopy(ToolContext& ctx, const AsrOptions& options);
int asrRestoreRunningSystem(ToolContext& ctx, const AsrOptions& options);

}  // namespace macsim
