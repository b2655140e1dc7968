#include "FuncLayer/LibOsInstaller/OsInstallerCore/SafeName.h"

namespace SafeName {

bool isComponent(const std::string& name) {
  if (name.empty() || name == ".") return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::optional<std::string> fileNameOfUrl(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // An escaped separator or dot would become one on the way to the disk.
  if (name.find('%') != std::string::npos || name.find('\\') != std::string::npos) return std::nullopt;
  if (!isComponent(name)) return std::nullopt;
  return name;
}

}  // namespace SafeName
