// TwkShellQuote: makes outside text safe to put into a "/bin/sh -c" line.
//
// Names, hints and format words come from the user or from the disk tool;
// whatever they hold, the shell must hand them to the tool as exactly one
// argument and run nothing else. Identifiers are checked instead (see
// TwkArgCheck) and go in bare.
#pragma once

#include <string>
#include <string_view>

class TwkShellQuote {
 public:
  // Always in single quotes; a single quote inside becomes '\''.
  // "My Disk" -> 'My Disk', "a'b" -> 'a'\''b'.
  static std::string quoted(std::string_view text);

  // Bare when every character is one the shell takes literally
  // (letters, digits and _ @ % + = : , . / -), else quoted(). Keeps plain
  // words exactly as the command formats show them.
  static std::string word(std::string_view text);
};
