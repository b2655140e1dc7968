#include "FuncLayer/Public/PlainCommandLine.h"

#include <algorithm>
#include <array>

namespace {

// Characters that mean nothing to the shell in an unquoted word.
bool isPlain(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("_-./:,+@=").find(c) != std::string_view::npos;
}

// Builtins and reserved words behave differently from a program of the same name.
bool isShellWord(std::string_view word) {
  static constexpr std::array<std::string_view, 40> kWords = {
      ".",      ":",     "[",     "alias",   "bg",     "break",  "case",   "cd",      "command", "continue",
      "do",     "done",  "echo",  "elif",    "else",   "esac",   "eval",   "exec",    "exit",    "export",
      "false",  "fc",    "fg",    "fi",      "for",    "getopts", "hash",  "if",      "jobs",    "kill",
      "printf", "pwd",   "read",  "readonly", "return", "set",    "shift",  "test",    "times",   "trap"};
  static constexpr std::array<std::string_view, 10> kMore = {"true", "type", "ulimit", "umask", "unalias",
                                                             "unset", "until", "wait", "while", "then"};
  return std::find(kWords.begin(), kWords.end(), word) != kWords.end() ||
         std::find(kMore.begin(), kMore.end(), word) != kMore.end();
}

}  // namespace

std::optional<std::vector<std::string>> PlainCommandLine::words(std::string_view line) {
  std::vector<std::string> out;
  std::string current;
  for (char c : line) {
    if (c == ' ') {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else if (isPlain(c)) {
      current.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  if (out.empty()) return std::nullopt;
  // "NAME=value cmd" is an assignment to the shell.
  if (out.front().find('=') != std::string::npos || isShellWord(out.front())) return std::nullopt;
  return out;
}
