// TwkShellRun: the one way the function layer runs the system's tools.
//
// Every operation is a class operation that runs its command to the end on
// the calling thread, through vc::ProcessRunner. Shell command lines go to
// "/bin/sh -c" unchanged (callers quote their words, see TwkShellQuote) with
// the environment of vc::SystemTools, so tool names resolve to the tools of
// this machine; a line that is nothing but plain words (PlainCommandLine)
// starts its program directly, exactly as the shell would. Nothing is kept between calls; any thread may call any
// operation, also several at once.
//
// The time-limited operations end the child's whole process group when
// the limit passes and count the command as failed, whatever it exits with.
// Their `limit` argument exists for tests; production code leaves it at
// kTimeLimit. The same holds for a command whose output passes
// vc::ProcessSpec::kDefaultMaxOutput, in every operation, and for one whose
// `stop` signal (when given) is requested: it is not started, or ended.
//
// Log lines ("ErrorInfo: ...", "Task terminated due to timeout.") go to the
// system log (vc::SystemLog), never to the daily log.
#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Plist.h"
#include "Platform/StopSignal.h"

class TwkShellRun {
 public:
  static constexpr std::chrono::milliseconds kTimeLimit{60'000};
  using Stop = std::shared_ptr<const vc::StopSignal>;

  // Standard output parsed as a property list (the exit status is not
  // consulted); nullopt when it is not one.
  static std::optional<vc::PlistValue> DoCommand(const std::string& commandLine,
                                                 std::chrono::milliseconds limit = kTimeLimit,
                                                 const Stop& stop = nullptr);

  // Standard output redirected into a private temporary file, read back as a
  // dictionary; the file is removed before returning. No time limit.
  static std::optional<vc::PlistValue> DoCommandInThread(const std::string& commandLine, const Stop& stop = nullptr);

  // True when the command exits with 0 within the limit. Otherwise logs
  // "ErrorInfo: " with the command's standard output.
  static bool ExecuteCommand(const std::string& commandLine, std::chrono::milliseconds limit = kTimeLimit,
                             const Stop& stop = nullptr);
  // The same with `input` written to the command's standard input (how a
  // password reaches a tool: never on a command line).
  static bool ExecuteCommand(const std::string& commandLine, const std::string& input,
                             std::chrono::milliseconds limit = kTimeLimit, const Stop& stop = nullptr);

  // Direct form (no shell): standard output and standard error together as
  // UTF-8 text; nullopt when the bytes are not UTF-8 or too many. A program that cannot
  // be started gives the empty text. No time limit.
  static std::optional<std::string> executeCommand(const std::string& program,
                                                   const std::vector<std::string>& arguments);
  // Direct form: the exit status; -1 when the program could not be started
  // or a signal ended it. No time limit.
  static int32_t executeCommandWithRetCode(const std::string& program, const std::vector<std::string>& arguments);
  // Direct form with `input` on standard input and the time limit: the exit
  // status, or -1 when the limit ended it or it could not be started.
  static int32_t executeCommandWithInput(const std::string& program, const std::vector<std::string>& arguments,
                                         const std::string& input, std::chrono::milliseconds limit = kTimeLimit,
                                         const Stop& stop = nullptr);

  using OpCompletion = std::function<void(const std::any& opType, int32_t status)>;
  // Runs the command (no time limit), logs its output, then calls `done`
  // (when given) on this thread with `opType` unchanged and the exit status.
  static void runShellWithArguments(const std::string& commandLine, const std::any& opType,
                                    const OpCompletion& done);

  // The identifier of the APFS volume group that holds the volume with the
  // role "System", or nullopt.
  static std::optional<std::string> GetOSGroupUUID();
};
