/*
 * Runs host tools through the shared process runner and overwrites bytes inside existing files,
 * reporting failures to GoogleTest in the helpers that assert.
 */
#include "support/HostTools.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vctest {

vc::ProcessResult runHostTool(const std::vector<std::string>& argv, const std::string& input) {
  vc::ProcessSpec spec;
  spec.program = argv.at(0);
  spec.args.assign(argv.begin() + 1, argv.end());
  spec.extraEnv = {"MTOOLS_SKIP_CHECK=1", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
  if (!input.empty()) spec.stdinData = input;
  return vc::ProcessRunner::shared().run(spec);
}

// A failed ASSERT leaves only this helper; the caller's next statement still runs.
void mustRunHostTool(const std::vector<std::string>& argv, const std::string& input) {
  const vc::ProcessResult r = runHostTool(argv, input);
  ASSERT_TRUE(r.ok()) << argv.at(0) << ": " << r.out << r.err;
}

void patchFile(const std::string& path, uint64_t offset, const std::string& bytes) {
  // Opening for both in and out keeps the file's contents and needs the file to exist.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

}  // namespace vctest
