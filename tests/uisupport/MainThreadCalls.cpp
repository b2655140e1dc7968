#include "uisupport/MainThreadCalls.h"

#include <string>
#include <vector>

#include "Platform/MainThreadWatch.h"

namespace vc::uitest {

void MainThreadCalls::install() {
  // End events reach listeners last-added first: this one reports before the
  // printer says how the test went.
  ::testing::UnitTest::GetInstance()->listeners().Append(new MainThreadCalls);
}

void MainThreadCalls::OnTestStart(const ::testing::TestInfo&) { vc::MainThreadWatch::take(); }

void MainThreadCalls::OnTestEnd(const ::testing::TestInfo&) {
  const std::vector<std::string> calls = vc::MainThreadWatch::take();
  if (calls.empty()) return;
  std::string list;
  for (const std::string& call : calls) list += "\n  " + call;
  ADD_FAILURE() << calls.size() << " blocking call(s) on the main thread:" << list;
}

}  // namespace vc::uitest
