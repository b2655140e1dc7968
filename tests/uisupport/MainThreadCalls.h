// Fails every interface test during which a tool was run, a raw disk opened
// or an HTTP request made on the main thread (vc::MainThreadWatch): the
// window would freeze meanwhile. Installed for every interface test by the
// interface tests' main; nothing to do in a test to get it.
//
// A test that prepares its machine on the main thread (macsim calls and the
// like before any screen exists) holds a vc::MainThreadWatch::Allowance
// around that preparation.
#pragma once

#include <gtest/gtest.h>

namespace vc::uitest {

class MainThreadCalls : public ::testing::EmptyTestEventListener {
 public:
  // Appends the listener so that its failures are reported with the test.
  static void install();

  void OnTestStart(const ::testing::TestInfo&) override;
  void OnTestEnd(const ::testing::TestInfo&) override;
};

}  // namespace vc::uitest
