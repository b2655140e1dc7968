/*
 * Runs one command four ways on a marked thread, on another thread and inside an allowance, and
 * checks which runs are noted.
 */
#include "Platform/MainThreadWatch.h"

#include <gtest/gtest.h>

#include <thread>

#include "Platform/ProcessRunner.h"

namespace {

// Only calls made on the marked thread, outside an allowance, are kept.
TEST(MainThreadWatch, NotesBlockingCallsOfTheMainThreadOnly) {
  std::thread main([] {
    vc::MainThreadWatch::markMainThread();
    // Empties the list, so that earlier notes cannot disturb the exact comparison below.
    vc::MainThreadWatch::take();
    vc::ProcessSpec spec;
    spec.program = "true";
    spec.args = {"--quiet"};
    vc::ProcessRunner().run(spec);
    std::thread([&] { vc::ProcessRunner().run(spec); }).join();
    {
      vc::MainThreadWatch::Allowance preparing;
      vc::ProcessRunner().run(spec);
    }
    // Three identical runs leave one entry, from the first.
    EXPECT_EQ(vc::MainThreadWatch::take(), std::vector<std::string>{"true --quiet"});
    EXPECT_TRUE(vc::MainThreadWatch::take().empty());
  });
  main.join();
}

}  // namespace
