// The host's disk tools as fixture makers run them: argv, never a shell,
// the system folders on PATH (sfdisk and mkntfs live in /usr/sbin), mtools
// told not to check the geometry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ProcessRunner.h"

namespace vctest {

// `input`, when given, is the tool's standard input.
vc::ProcessResult runHostTool(const std::vector<std::string>& argv, const std::string& input = {});
// The same; fails the test unless the tool exits with 0.
void mustRunHostTool(const std::vector<std::string>& argv, const std::string& input = {});
// Writes `bytes` at `offset` of `path` without truncating it; fails the
// test when it cannot.
void patchFile(const std::string& path, uint64_t offset, const std::string& bytes);

}  // namespace vctest
