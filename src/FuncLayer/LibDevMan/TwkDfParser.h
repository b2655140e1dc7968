// TwkDfParser: reads the free-space listing of "/bin/df -l" (512-byte blocks)
// into rows by device identifier.
//
// The first line (the column titles) is skipped, and so is every line with
// fewer than nine white-space separated pieces. The mount point is the rest
// of the line from the ninth piece on, so a mount point with blanks stays
// whole. A later row of the same identifier replaces an earlier one.
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

#include "FuncLayer/LibDevMan/TwkDfResultEntry.h"
#include "FuncLayer/LibDevMan/TwkToolRunner.h"

class TwkDfParser {
 public:
  // Runs "/bin/df -l" (no shell); an empty table when it prints nothing usable.
  static TwkDfTable Read(TwkToolRunner& runner);
  // Output that is not UTF-8 gives an empty table.
  static TwkDfTable Parse(std::string_view output);
  // `text` without `prefix` when it begins with it, else unchanged.
  static std::string deleteSuffix(std::string_view text, std::string_view prefix);
  // The leading integer of a text as the disk tool's readers take it (blanks,
  // a sign and digits; 0 when none; clamped at the 64-bit limits).
  static int64_t integerValue(std::string_view text);
};
