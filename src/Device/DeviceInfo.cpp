/*
 * Runs the sysctl tool with a ten-second limit, then trims and checks its output; a failed run
 * gives an empty text.
 */
#include "Device/DeviceInfo.h"

#include "Platform/ProcessRunner.h"
#include "Platform/SystemTools.h"

QString DeviceInfo::getDeviceCode() {
  vc::ProcessSpec spec;
  spec.program = vc::SystemTools::path("sysctl");
  spec.args = {"-n", "hw.model"};
  spec.extraEnv = vc::SystemTools::shellEnvironment();
  spec.stderrMode = vc::ProcessSpec::Stream::Discard;
  spec.timeout = std::chrono::seconds(10);
  vc::ProcessResult result = vc::ProcessRunner::shared().run(spec);
  if (!result.ok()) return {};
  std::string out = result.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\0')) out.pop_back();
  QByteArray bytes(out.data(), qsizetype(out.size()));
  QString text = QString::fromUtf8(bytes);
  // fromUtf8 puts replacement characters in place of invalid bytes, so encoding the text again
  // gives different bytes.
  if (text.toUtf8() != bytes) return {};  // not UTF-8
  return text;
}
