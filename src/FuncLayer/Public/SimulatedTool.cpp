#include "FuncLayer/Public/SimulatedTool.h"

#include "Platform/SystemTools.h"

namespace SimulatedTool {

std::optional<std::string> path(std::string_view tool) {
  std::string folder = vc::SystemTools::toolsFolder();
  if (folder.empty()) return std::nullopt;
  if (folder.back() != '/') folder += '/';
  std::string resolved = vc::SystemTools::path(tool);
  if (resolved.rfind(folder, 0) != 0 || resolved.find("/..") != std::string::npos) return std::nullopt;
  return resolved;
}

}  // namespace SimulatedTool
