// installer: answers "installer -pkg PATH -target FOLDER" the way the package
// installer reports; nothing is installed.
#include <sys/stat.h>

#include "tools/Tools.h"

namespace macsim {

int runInstaller(ToolContext& ctx) {
  if (!ctx.store().exists()) return 1;
  std::string pkg, target;
  const auto& args = ctx.args();
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-pkg") pkg = args[i + 1];
    if (args[i] == "-target") target = args[i + 1];
  }
  if (pkg.empty() || target.empty()) {
    ctx.err("Usage: installer -pkg <pathToPackage> -target <device>\n");
    return 1;
  }
  struct stat st {};
  if (::stat(pkg.c_str(), &st) != 0) {
    ctx.out("installer: Error - the package path specified was invalid: '" + pkg + "'.\n");
    return 1;
  }
  std::string name = pkg.substr(pkg.find_last_of('/') + 1);
  ctx.out("installer: Package name is " + name + "\ninstaller: Installing at base path " + target +
          "\ninstaller: The install was successful.\n");
  return 0;
}

}  // namespace macsim
