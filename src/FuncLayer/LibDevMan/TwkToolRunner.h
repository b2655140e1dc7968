// TwkToolRunner: how the storage readers reach the system's tools.
//
// A capability: the readers (TwkDiskDevice, TwkDiskVolume, TwkDiskContainer,
// TwkSystemDisk) never start a process themselves, so tests can answer them
// from property-list fixtures and count what they ran. shared() runs the
// real tools through TwkShellRun and vc::ProcessRunner.
//
// Threads: shared() and its withStop runners may be used from any number of
// threads at once; test implementations say what they allow.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Plist.h"
#include "Platform/StopSignal.h"

class TwkToolRunner {
 public:
  struct Output {
    int32_t status = -1;  // exit status; -1 when it could not run or a signal or the time limit ended it
    std::string out;      // standard output (standard error is not read)
  };

  virtual ~TwkToolRunner() = default;

  // "/bin/sh -c" line; standard output as a property list (TwkShellRun::DoCommand).
  virtual std::optional<vc::PlistValue> DoCommand(const std::string& commandLine) = 0;
  // The same through a result file, no time limit (TwkShellRun::DoCommandInThread).
  virtual std::optional<vc::PlistValue> DoCommandInThread(const std::string& commandLine) = 0;
  // "/bin/sh -c" line; true on exit status 0 (TwkShellRun::ExecuteCommand).
  virtual bool ExecuteCommand(const std::string& commandLine) = 0;
  // A program started directly (no shell), with the tools' environment.
  virtual Output Run(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // A program started directly with `input` on its standard input: the exit
  // status. The input never appears on a command line or in a log.
  virtual int32_t RunWithInput(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& input) = 0;

  static std::shared_ptr<TwkToolRunner> shared();

  // `runner` (null: shared()) answering every call as failed (status -1,
  // nothing read) once `stop` is requested; over the real tools the child
  // that runs when the request comes is ended too. For a scan that must end
  // promptly.
  static std::shared_ptr<TwkToolRunner> withStop(std::shared_ptr<TwkToolRunner> runner,
                                                 std::shared_ptr<const vc::StopSignal> stop);
};
