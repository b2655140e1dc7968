#include "FuncLayer/LibOsInstaller/OsInstallerCore/Hardware.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "FuncLayer/LibDevMan/TwkToolRunner.h"
#include "FuncLayer/LibOsInstaller/OsInstallerCore/DistributionParser.h"
#include "FuncLayer/Log/OcLog.h"
#include "Platform/Plist.h"
#include "Platform/SystemTools.h"

namespace {

std::string trim(std::string text, const char* blanks = " \t\r\n") {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string trimNuls(const std::string& text) {
  const auto first = text.find_first_not_of('\0');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of('\0') - first + 1);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

Hardware::Hardware(std::shared_ptr<TwkToolRunner> runner)
    : runner_(runner ? std::move(runner) : TwkToolRunner::shared()) {}

std::optional<std::string> Hardware::run(const std::string& tool, const std::vector<std::string>& args) const {
  auto output = runner_->Run(vc::SystemTools::path(tool), args);
  if (output.status != 0) return std::nullopt;
  return output.out;
}

bool Hardware::systemBelow12() const {
  auto version = run("sw_vers", {"-productVersion"});
  return version && DistributionParser::isVersionStringLessThan(trim(*version), "12.0");
}

std::optional<std::string> Hardware::registryPropertyForKey(const std::string& key) const {
  auto out = run("ioreg", {"-rd1", "-c", "IOPlatformExpertDevice", "-a"});
  if (!out) return std::nullopt;
  auto listing = vc::Plist::parse(*out);
  if (!listing) return std::nullopt;
  const vc::PlistValue& node = listing->isArray() ? (listing->array().empty() ? vc::PlistValue() : listing->array().front())
                                                  : *listing;
  const vc::PlistValue* value = node.find(key);
  if (!value) return std::nullopt;
  if (auto data = value->data()) return trimNuls(data->bytes);
  if (auto text = value->string()) return trimNuls(*text);
  return std::nullopt;
}

std::optional<std::string> Hardware::boardIdFromListing(const std::string& text) {
  static const std::string marker = "\"board-id\" = <\"";
  const auto at = text.find(marker);
  if (at == std::string::npos) return std::nullopt;
  const auto start = at + marker.size();
  const auto end = text.find('>', start);
  if (end == std::string::npos || end == start) return std::nullopt;
  std::string value = text.substr(start, end - start);
  value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
  return value;
}

std::optional<std::string> Hardware::getBoardidForIntelSpecial() const {
  auto out = run("ioreg", {"-l"});
  return out ? boardIdFromListing(*out) : std::nullopt;
}

std::optional<std::string> Hardware::boardID() const {
  if (architecture() != 1) return std::nullopt;
  std::optional<std::string> value;
  if (systemBelow12()) {
    value = getBoardidForIntelSpecial();
    OcLog::Info("Os version below 12.0, Intel Chip, boardid: " + value.value_or("(null)"));
  } else {
    value = registryPropertyForKey("board-id");
  }
  if (value) OcLog::Info("cur machine, board-id: " + *value);
  return value;
}

std::optional<std::string> Hardware::deviceID() const {
  std::optional<std::string> value;
  if (architecture() == 0) {
    if (auto compatible = registryPropertyForKey("compatible")) value = upper(compatible->substr(0, compatible->find('\0')));
  } else if (auto bridge = registryPropertyForKey("bridge-model")) {
    value = upper(*bridge);
  }
  if (value) OcLog::Info("cur machine, device-id: " + *value);
  return value;
}

std::optional<std::string> Hardware::modelIdentifier() const { return registryPropertyForKey("model"); }

std::optional<std::string> Hardware::profilerValue(const std::string& text, const std::string& key) {
  std::optional<std::string> value;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (std::count(line.begin(), line.end(), ':') != 1) continue;
    const auto colon = line.find(':');
    if (trim(line.substr(0, colon)) == key) value = trim(line.substr(colon + 1));
  }
  return value;
}

std::string Hardware::memoryText(const std::string& sysctlOutput) {
  long long bytes = 0;
  try {
    bytes = std::stoll(trim(sysctlOutput));
  } catch (...) {
    bytes = 0;
  }
  return std::to_string(bytes / 1024 / 1024 / 1024) + " GB";
}

std::optional<std::string> Hardware::getMacModelName() const {
  auto out = run("system_profiler", {"SPHardwareDataType"});
  return out ? profilerValue(*out, "Model Name") : std::nullopt;
}

std::optional<std::string> Hardware::getGPUInfo() const {
  auto out = run("system_profiler", {"SPDisplaysDataType"});
  return out ? profilerValue(*out, "Chipset Model") : std::nullopt;
}

std::optional<std::string> Hardware::getCPUBrandString() const {
  auto out = run("sysctl", {"-n", "machdep.cpu.brand_string"});
  if (!out) return std::nullopt;
  out->erase(std::remove(out->begin(), out->end(), '\n'), out->end());
  return out;
}

std::string Hardware::getSystemMemorySize() const { return memoryText(run("sysctl", {"-n", "hw.memsize"}).value_or("")); }

MacDevInfoEntry Hardware::getMacDevInfo() const {
  MacDevInfoEntry entry;
  entry.model = getMacModelName();
  entry.cpu_chip = getCPUBrandString();
  entry.gpu_chip = getGPUInfo();
  entry.ram_size = getSystemMemorySize();
  return entry;
}
