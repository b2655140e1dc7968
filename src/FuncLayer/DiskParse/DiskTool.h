// DiskTool: runs the system's disk tool with an argument vector.
//
// Arguments never pass through a shell, so device paths and names reach the
// tool exactly as given. Time limit 60 s. Callable from any thread.
#pragma once

#include <string>
#include <vector>

namespace vc {
class ProcessRunner;
}

namespace DiskTool {

// True when the tool ran and exited with status 0.
bool Run(const std::vector<std::string>& args);
bool Run(const std::vector<std::string>& args, vc::ProcessRunner& runner);

}  // namespace DiskTool
