// MainThreadWatch: notes every blocking call (a child process, a raw disk
// opened, an HTTP request) made on the application's main thread, where it
// would freeze the window. The interface tests fail a test that made one.
//
// Nothing is noted until a thread is marked as the main one (the Kit's main
// queue does that when it is installed). Code that runs on the main thread
// before any window exists, or a test preparing its machine, may hold an
// Allowance: calls on its thread are then not noted.
//
// Threads: every function may be called from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vc {

class MainThreadWatch {
 public:
  // The calling thread is the main thread from now on.
  static void markMainThread();
  static bool onMainThread();

  // Called by the blocking services with a short description ("diskutil
  // info -plist disk4"); noted only when made on the main thread.
  static void note(std::string_view what);

  // The calls noted since the last take, oldest first; clears them.
  static std::vector<std::string> take();

  class Allowance {
   public:
    Allowance();
    ~Allowance();
    Allowance(const Allowance&) = delete;
    Allowance& operator=(const Allowance&) = delete;
  };
};

}  // namespace vc
