// installer: "installer -pkg PATH -target FOLDER [-pkgDigest NAME=HEX]…". A
// package (see PackageArchive) is installed relative to the root of the
// simulated system's volume, whatever folder of it the target names; a
// distribution file (".dist") installs every package its <pkg-ref> elements
// name, from its own folder. Every application folder the payload brings
// gets Contents/Resources/createinstallmedia, a link to macsim.
//
// Each file is read once into a pinned copy (Pinned) and everything after
// reads that copy; one named in a -pkgDigest (the digest its caller checked
// it against) must still have that digest there, or nothing is installed.
// Acting for the machine's owner, the installer hands each such package's
// copy to root's monitor, which records its applications' digests for
// root's createinstallmedia once it has checked the copy itself
// (CheckedPackage). A package no digest was named for is installed with the
// owner's rights and recorded nowhere.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "Platform/FolderFd.h"
#include "core/Digest.h"
#include "core/RootSide.h"
#include "tools/CheckedPackage.h"
#include "tools/PackageArchive.h"
#include "tools/Pinned.h"
#include "tools/Tools.h"

namespace macsim {
namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The component packages a distribution names, each a plain file name.
std::optional<std::vector<std::string>> componentsOf(const std::string& dist, std::string* why) {
  std::ifstream in(dist);
  std::stringstream text;
  text << in.rdbuf();
  static const std::regex ref("<pkg-ref[^>]*>\\s*#?([^<]+?)\\s*</pkg-ref>");
  std::vector<std::string> names;
  const std::string body = text.str();
  for (auto it = std::sregex_iterator(body.begin(), body.end(), ref); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1].str();
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos || name.empty()) {
      *why = "the distribution names a package outside its folder: " + name;
      return std::nullopt;
    }
    names.push_back(name);
  }
  if (names.empty()) *why = "the distribution names no package";
  return names.empty() ? std::nullopt : std::optional(names);
}

void linkCreateInstallMedia(const std::string& root, const std::vector<PackageArchive::Member>& members) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  std::set<std::string> apps;
  for (const auto& m : members) {
    const auto second = m.name.find('/', std::string("Applications/").size());
    const std::string top = m.name.substr(0, second);
    if (endsWith(top, ".app")) apps.insert(top);
  }
  for (const std::string& app : apps) {
    // Folder by folder without links: the installer may be root in a
    // folder its caller owns.
    vc::FolderFd at = vc::FolderFd::open(root);
    for (size_t start = 0; at && start <= app.size();) {
      const size_t end = std::min(app.find('/', start), app.size());
      at = at.child(app.substr(start, end - start));
      start = end + 1;
    }
    at = at.child("Contents").child("Resources");
    if (!at) continue;
    ::unlinkat(at.get(), "createinstallmedia", 0);
    ::symlinkat(self, at.get(), "createinstallmedia");
  }
}

}  // namespace

int runInstaller(ToolContext& ctx) {
  if (!ctx.store().exists()) return 1;
  std::string pkg, target;
  const auto& args = ctx.args();
  // file name -> the digest its caller checked
  const std::map<std::string, std::string> checked = CheckedPackage::namedDigests(args);
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-pkg") pkg = args[i + 1];
    if (args[i] == "-target") target = args[i + 1];
  }
  if (pkg.empty() || target.empty()) {
    ctx.err("Usage: installer -pkg <pathToPackage> -target <device>\n");
    return 1;
  }
  std::error_code ec;
  const std::string root = ctx.store().root();
  if (target.front() != '/' || !fs::is_directory(root + target, ec)) {
    ctx.out("installer: Error - the target " + target + " is not a folder of the system volume.\n");
    return 1;
  }
  if (!fs::is_regular_file(pkg, ec)) {
    ctx.out("installer: Error - the package path specified was invalid: '" + pkg + "'.\n");
    return 1;
  }
  std::string why;
  auto pin = [&](const std::string& path) -> std::optional<Pinned::PinnedFile> {
    const std::string name = fs::path(path).filename().string();
    const auto expected = checked.find(name);
    auto pinned = Pinned::PinnedFile::make(path, expected == checked.end() ? 64 : expected->second.size(), &why,
                                           PackageArchive::kMaxBytes);
    if (pinned && expected != checked.end() && !Digest::sameHex(pinned->hex(), expected->second)) {
      why = name + " is not the file that was checked: its digest differs";
      return std::nullopt;
    }
    return pinned;
  };
  std::vector<Pinned::PinnedFile> packages;
  std::vector<std::string> labels{fs::path(pkg).filename().string()};
  auto named = [&](const std::string& label) { return checked.count(label) > 0; };
  if (auto first = pin(pkg)) packages.push_back(std::move(*first));
  if (!packages.empty() && endsWith(pkg, ".dist")) {
    auto names = componentsOf(packages.front().path(), &why);
    packages.clear();
    for (size_t i = 0; names && i < names->size(); ++i) {
      auto component = pin((fs::path(pkg).parent_path() / (*names)[i]).string());
      if (!component) {
        packages.clear();
        break;
      }
      packages.push_back(std::move(*component));
      labels.push_back((*names)[i]);
    }
  }
  if (packages.empty()) {
    ctx.out("installer: Error - " + why + "\n");
    return 1;
  }
  // Every package is read and checked before the first file is written.
  std::vector<std::vector<PackageArchive::Member>> contents;
  if (labels.size() > 1) labels.erase(labels.begin());
  for (size_t i = 0; i < packages.size(); ++i) {
    auto members = PackageArchive::read(packages[i].path(), &why);
    if (!members) {
      ctx.out("installer: Error - " + labels[i] + ": " + why + "\n");
      return 1;
    }
    contents.push_back(std::move(*members));
  }
  ctx.out("installer: Package name is " + fs::path(pkg).filename().string() + "\n");
  ctx.out("installer: Installing at base path /\n");
  for (size_t i = 0; i < packages.size(); ++i) {
    ctx.out("installer: Preparing for installation....." + std::to_string(10 + 80 * i / packages.size()) + "%\n");
    if (!PackageArchive::extract(packages[i].path(), contents[i], root, &why)) {
      ctx.out("installer: Error - " + why + "\ninstaller: The install failed.\n");
      return 1;
    }
    if (RootSide::actingFor() && named(labels[i]) && !RootSide::recordPackage(packages[i].fd(), &why)) {
      ctx.out("installer: Error - cannot record what was installed: " + why + "\ninstaller: The install failed.\n");
      return 1;
    }
    linkCreateInstallMedia(root, contents[i]);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // output comes in pieces, as the real tool's
  }
  ctx.out("installer: The install was successful.\n");
  return 0;
}

}  // namespace macsim
