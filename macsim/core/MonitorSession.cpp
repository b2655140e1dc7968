#include "core/MonitorSession.h"

#include <algorithm>
#include <filesystem>

#include "Platform/RootState.h"
#include "core/Digest.h"
#include "tools/CheckedPackage.h"

namespace macsim {
namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The packages an installer call installs and names a digest for: the one
// -pkg names (the installer takes the last), or a distribution's components
// (which only the distribution lists: every named package but itself).
std::map<std::string, std::string> packagesOf(const std::vector<std::string>& args) {
  std::string pkg;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-pkg") pkg = args[i + 1];
  }
  std::map<std::string, std::string> named = CheckedPackage::namedDigests(args);
  if (pkg.empty()) return {};
  const std::string label = std::filesystem::path(pkg).filename().string();
  if (endsWith(pkg, ".dist")) {
    named.erase(label);
    return named;
  }
  const auto it = named.find(label);
  return it == named.end() ? std::map<std::string, std::string>() : std::map<std::string, std::string>{*it};
}

}  // namespace

MonitorSession MonitorSession::forCall(const std::string& tool, const std::vector<std::string>& args) {
  MonitorSession s;
  const auto limit = vc::RootState::testLimit("session");
  s.deadline_ = Clock::now() + (limit ? Clock::duration(*limit) : Clock::duration(kTime));
  if (tool == "installer") s.packages_ = packagesOf(args);
  if (tool == "macsim" && !args.empty() && (args[0] == "attach" || args[0] == "detach")) s.forgetsLeft_ = 1;
  s.tableChanges_ = tool == "diskutil" || tool == "asr" || tool == "createinstallmedia";
  s.copies_ = tool == "createinstallmedia";
  return s;
}

std::map<std::string, std::string> MonitorSession::packagesLeft() const { return packages_; }

void MonitorSession::recorded(const std::vector<std::string>& digests) {
  std::erase_if(packages_, [&](const auto& named) {
    return std::any_of(digests.begin(), digests.end(), [&](const std::string& hex) { return Digest::sameHex(hex, named.second); });
  });
}

std::string MonitorSession::forget() {
  if (forgetsLeft_ <= 0) return "this call forgets no device";
  --forgetsLeft_;
  return {};
}

std::string MonitorSession::device(const DeviceCommand& command, uint64_t inputBytes, uint64_t deviceBytes) {
  const std::string verb = command.verbName();
  switch (command.verb()) {
    case DeviceCommand::Verb::ReadTable:
    case DeviceCommand::Verb::Probe:
      if (looksLeft_ <= 0) return verb + ": this call has looked at its disks as often as a run may";
      --looksLeft_;
      return {};
    case DeviceCommand::Verb::WriteTable:
    case DeviceCommand::Verb::SetType:
    case DeviceCommand::Verb::Delete:
      if (!tableChanges_) return verb + ": this call changes no partition table";
      if (tableChangesLeft_ <= 0) return verb + ": this call has changed tables as often as a run may";
      --tableChangesLeft_;
      return {};
    case DeviceCommand::Verb::MakeFolder:
    case DeviceCommand::Verb::CopyFile:
      if (!copies_) return verb + ": this call copies nothing onto a device";
      if (copiesLeft_ <= 0 || inputBytes > deviceBytes - std::min(copiedBytes_, deviceBytes)) {
        return verb + ": this call has copied as much onto the device as it holds";
      }
      --copiesLeft_;
      copiedBytes_ += inputBytes;
      return {};
  }
  return verb + ": not a verb of this call";
}

}  // namespace macsim
