#include "LogicalLayer/ConfigModule/MachineIdentity.h"

#include <algorithm>
#include <cctype>

#include "Platform/Plist.h"
#include "Platform/ProcessRunner.h"
#include "Platform/SystemLog.h"
#include "Platform/SystemTools.h"

namespace {

// A registry text property is data ending in NUL.
std::optional<std::string> textProperty(const vc::PlistValue& node, const char* key) {
  const vc::PlistValue* value = node.find(key);
  if (!value) return std::nullopt;
  std::string text;
  if (auto data = value->data()) text = data->bytes;
  else if (auto string = value->string()) text = *string;
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

MachineIdentity MachineIdentity::current() { return current(vc::ProcessRunner::shared()); }

MachineIdentity MachineIdentity::current(vc::ProcessRunner& runner) {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("ioreg");
  spec.args = {"-a", "-rd1", "-c", "IOPlatformExpertDevice"};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.timeout = std::chrono::seconds(10);
  const vc::ProcessResult result = runner.run(spec);
  MachineIdentity identity;
  const auto plist = result.ok() ? vc::Plist::parse(result.out) : std::nullopt;
  if (!plist || !plist->isArray() || plist->array().empty()) return identity;
  const vc::PlistValue& node = plist->array().front();
  identity.boardId = textProperty(node, "board-id");
  identity.deviceId = textProperty(node, "bridge-model");
  if (identity.deviceId) {
    std::transform(identity.deviceId->begin(), identity.deviceId->end(), identity.deviceId->begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  }
  if (identity.boardId) vc::SystemLog::write("cur machine, board-id: " + *identity.boardId);
  if (identity.deviceId) vc::SystemLog::write("cur machine, device-id: " + *identity.deviceId);
  return identity;
}
