// PlainCommandLine: recognises command lines in which the shell would do
// nothing but split words at blanks and run a program found on PATH.
//
// Such lines (the device monitor's "diskutil info -plist disk2s1" and the
// like, many times a second) are started directly: the shell's own start
// costs as much as the tool's. Anything with quoting, expansion, redirection,
// operators, an assignment or a shell builtin is left to the shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PlainCommandLine {

// The words of `line`, or nullopt when the shell could treat it as anything
// more than words.
std::optional<std::vector<std::string>> words(std::string_view line);

}  // namespace PlainCommandLine
