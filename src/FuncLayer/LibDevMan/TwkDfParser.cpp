#include "FuncLayer/LibDevMan/TwkDfParser.h"

#include <limits>
#include <vector>

#include "FuncLayer/Public/Utf8Text.h"
#include "Platform/SystemTools.h"

namespace {

constexpr int64_t kBlockBytes = 512;
constexpr size_t kMinPieces = 9;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

struct Piece {
  size_t at;
  std::string_view text;
};

std::vector<Piece> piecesOf(std::string_view line) {
  std::vector<Piece> pieces;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) pieces.push_back({start, line.substr(start, i - start)});
  }
  return pieces;
}

std::string_view trimEnd(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

int64_t bytesOf(std::string_view blocks) {
  const int64_t count = TwkDfParser::integerValue(blocks);
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / kBlockBytes;
  if (count > kMax) return std::numeric_limits<int64_t>::max();
  if (count < -kMax) return std::numeric_limits<int64_t>::min();
  return count * kBlockBytes;
}

void addRow(std::string_view line, TwkDfTable& table) {
  const std::vector<Piece> pieces = piecesOf(line);
  if (pieces.size() < kMinPieces) return;
  TwkDfResultEntry row;
  row.diskIdentifier = TwkDfParser::deleteSuffix(pieces[0].text, "/dev/");
  row.capacitySize = bytesOf(pieces[1].text);
  row.usedSize = bytesOf(pieces[2].text);
  row.availableSize = bytesOf(pieces[3].text);
  row.mountPoint = std::string(trimEnd(line.substr(pieces[8].at)));
  table.insert_or_assign(*row.diskIdentifier, std::move(row));
}

}  // namespace

TwkDfTable TwkDfParser::Read(TwkToolRunner& runner) {
  return Parse(runner.Run(vc::SystemTools::path("/bin/df"), {"-l"}).out);
}

TwkDfTable TwkDfParser::Parse(std::string_view output) {
  TwkDfTable table;
  if (!Utf8Text::isValid(output)) return table;
  size_t from = output.find('\n');  // the column titles
  while (from != std::string_view::npos && from < output.size()) {
    const size_t start = from + 1;
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) addRow(output.substr(start, end - start), table);
    from = end;
  }
  return table;
}

std::string TwkDfParser::deleteSuffix(std::string_view text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  return std::string(text);
}

int64_t TwkDfParser::integerValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (kLimit - digit) / 10) {
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    value = value * 10 + digit;
  }
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}
