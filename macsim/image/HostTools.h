// HostTools: the one way macsim runs the Linux tools it builds disks with
// (sfdisk, blkid, mkfs.fat, mkfs.exfat, mkntfs, fatlabel, exfatlabel,
// ntfslabel). Always argv, never a shell; output captured; a time limit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace macsim::HostTools {

vc::ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                      std::optional<std::string> stdinData = std::nullopt);
// "mkfs.fat failed: <its message>" for a result that is not ok().
std::string failure(const std::string& program, const vc::ProcessResult& result);

}  // namespace macsim::HostTools
