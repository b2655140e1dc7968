/*
 * Turns INI text into nested maps in a single pass. parseFile reads the whole file under a size
 * cap and checks its encoding before parse sees any of it. parse gathers pairs in one open
 * section, which moves into the result when the next header or the end of the text arrives.
 */
#include "LogicalLayer/UpdateModule/UpdateIniFile.h"

#include "FuncLayer/Public/Utf8Text.h"
#include "Platform/AtomicFile.h"
#include "Platform/SystemLog.h"

namespace UpdateIniFile {
namespace {

constexpr uint64_t kMaxBytes = 1 << 20;

std::string_view trim(std::string_view text, std::string_view blanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

Sections parse(std::string_view text) {
  Sections sections;
  std::optional<std::pair<std::string, Section>> open;
  const auto store = [&] {
    if (open) sections[open->first] = std::move(open->second);
  };
  size_t start = 0;
  // The bound includes text.size(), so empty text still makes one pass over an empty line; after a
  // last line without a line feed, start becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(start, end - start), " \t\r\n\v\f");
    start = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      store();
      open.emplace(std::string(line.substr(1, line.size() - 2)), Section{});
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || !open) continue;
    // Only the key is trimmed again, so "k = v" stores " v" under "k".
    open->second[std::string(trim(line.substr(0, equals), " \t"))] = std::string(line.substr(equals + 1));
  }
  store();
  return sections;
}

std::optional<Sections> parseFile(const std::string& path) {
  const auto text = vc::AtomicFile::read(path, kMaxBytes);
  if (!text || !Utf8Text::isValid(*text)) {
    vc::SystemLog::write("Error reading file: " + path + (text ? " is not UTF-8 text" : " cannot be read"));
    return std::nullopt;
  }
  return parse(*text);
}

std::string withoutOuterQuotes(std::string text) {
  if (!text.empty() && text.front() == '"') text.erase(0, 1);
  // This looks at what the first removal left, so a lone quote gives an empty text and is not
  // removed twice.
  if (!text.empty() && text.back() == '"') text.pop_back();
  return text;
}

}  // namespace UpdateIniFile
