// FakeToolRunner: answers the storage readers from fixtures instead of tools.
//
// Shell command lines are answered by exact text; direct programs by their
// base name and arguments ("df -l"). Property lists are stored as XML, so
// every answer goes through the real property-list reader. Unknown commands
// print nothing (no property list). Every call is recorded. One thread.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FuncLayer/LibDevMan/TwkToolRunner.h"

namespace vctest {

class FakeToolRunner : public TwkToolRunner {
 public:
  struct Fed {
    std::string program;
    std::vector<std::string> arguments;
    std::string input;
  };

  void answer(const std::string& commandLine, const vc::PlistValue& value) { text[commandLine] = vc::Plist::toXml(value); }
  void answerText(const std::string& commandLine, const std::string& bytes) { text[commandLine] = bytes; }
  void forget(const std::string& commandLine) { text.erase(commandLine); }

  std::optional<vc::PlistValue> DoCommand(const std::string& commandLine) override {
    calls.push_back(commandLine);
    const auto it = text.find(commandLine);
    return it == text.end() ? std::nullopt : vc::Plist::parse(it->second);
  }
  std::optional<vc::PlistValue> DoCommandInThread(const std::string& commandLine) override {
    auto value = DoCommand(commandLine);
    if (value && !value->isDict()) return std::nullopt;
    return value;
  }
  bool ExecuteCommand(const std::string& commandLine) override {
    calls.push_back(commandLine);
    return executeStatus[commandLine] == 0;
  }
  Output Run(const std::string& program, const std::vector<std::string>& arguments) override {
    const std::string line = key(program, arguments);
    calls.push_back(line);
    const auto it = programs.find(line);
    return it == programs.end() ? Output{} : it->second;
  }
  int32_t RunWithInput(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input) override {
    const std::string line = key(program, arguments);
    calls.push_back(line);
    fed.push_back({program, arguments, input});
    return feedStatus;
  }

  static std::string key(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = program.substr(program.find_last_of('/') + 1);
    for (const std::string& a : arguments) line += " " + a;
    return line;
  }
  size_t count(const std::string& commandLine) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), commandLine));
  }
  size_t countPrefix(const std::string& prefix) const {
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  std::map<std::string, std::string> text;         // shell line -> standard output
  std::map<std::string, Output> programs;          // "tool args" -> result
  std::map<std::string, int> executeStatus;        // shell line -> exit status (0 when not set)
  int32_t feedStatus = 0;
  std::vector<std::string> calls;
  std::vector<Fed> fed;
};

}  // namespace vctest
