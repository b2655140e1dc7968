/*
 * Holds the single set of hooks, created on the first call.
 */
#include "App/ShellDialogs.h"

ShellDialogs& ShellDialogs::shared() {
  static ShellDialogs dialogs;
  return dialogs;
}
