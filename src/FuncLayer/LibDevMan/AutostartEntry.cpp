#include "FuncLayer/LibDevMan/AutostartEntry.h"

#include <algorithm>
#include <string_view>

#include "FuncLayer/Public/Utf8Text.h"

namespace AutostartEntry {
namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

bool carried(const std::string& value) {
  return Utf8Text::isValid(value) &&
         std::none_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A string value: the reader turns "\\" back into one backslash before it
// reads Exec's quotes, so every backslash is doubled here.
std::string stringValue(const std::string& value) {
  std::string out;
  for (char c : value) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

}  // namespace

std::string execWord(const std::string& word, bool alwaysQuoted) {
  // A literal '%' is "%%" wherever it stands: a single one starts a field code.
  std::string bare;
  for (char c : word) bare += c == '%' ? std::string("%%") : std::string(1, c);
  const bool quoted = alwaysQuoted || word.empty() || word.find_first_of(kReserved) != std::string::npos;
  if (!quoted) return stringValue(bare);
  std::string inner;
  for (char c : bare) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') inner += '\\';
    inner += c;
  }
  return stringValue("\"" + inner + "\"");
}

std::optional<std::string> text(const std::string& name, const std::string& program,
                                const std::vector<std::string>& arguments) {
  if (!carried(name) || !carried(program) || !std::all_of(arguments.begin(), arguments.end(), carried)) {
    return std::nullopt;
  }
  std::string exec = execWord(program, true);
  for (const std::string& a : arguments) exec += " " + execWord(a);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + stringValue(name) + "\n"
         "Exec=" + exec + "\n"
         "TryExec=" + stringValue(program) + "\n"
         "Terminal=false\n";
}

}  // namespace AutostartEntry
