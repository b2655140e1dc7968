// Hardware: which Mac this is, read afresh on every call from the system's
// own tools (the platform expert through ioreg, system_profiler, sysctl).
//
// Threads: any thread; nothing is cached or shared. Every call blocks while
// its tool runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TwkToolRunner;

class MacDevInfoEntry {
 public:
  std::optional<std::string> model;
  std::optional<std::string> cpu_chip;
  std::optional<std::string> gpu_chip;
  std::optional<std::string> ram_size;
};

class Hardware {
 public:
  // 1: 64-bit Intel (this build), 0: Apple silicon.
  static constexpr uint64_t architecture() { return 1; }

  // `runner` null: TwkToolRunner::shared().
  explicit Hardware(std::shared_ptr<TwkToolRunner> runner = nullptr);

  std::optional<std::string> boardID() const;
  std::optional<std::string> deviceID() const;  // upper case
  std::optional<std::string> modelIdentifier() const;
  // One platform-expert property as text, NUL characters trimmed at both ends.
  std::optional<std::string> registryPropertyForKey(const std::string& key) const;
  // The board identifier from the text listing of "ioreg -l" (systems before 12.0).
  std::optional<std::string> getBoardidForIntelSpecial() const;

  MacDevInfoEntry getMacDevInfo() const;
  std::optional<std::string> getMacModelName() const;
  std::optional<std::string> getCPUBrandString() const;
  std::optional<std::string> getGPUInfo() const;
  std::string getSystemMemorySize() const;

  // Pure parts, for tests: the value of `key` in "Key: value" lines (the last wins).
  static std::optional<std::string> profilerValue(const std::string& text, const std::string& key);
  static std::string memoryText(const std::string& sysctlOutput);
  static std::optional<std::string> boardIdFromListing(const std::string& text);

 private:
  std::optional<std::string> run(const std::string& tool, const std::vector<std::string>& args) const;
  bool systemBelow12() const;

  std::shared_ptr<TwkToolRunner> runner_;
};
