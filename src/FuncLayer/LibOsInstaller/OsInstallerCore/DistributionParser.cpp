#include "FuncLayer/LibOsInstaller/OsInstallerCore/DistributionParser.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <sstream>

#include <strings.h>

namespace DistributionParser {
namespace {

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct XPathContextFree {
  void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct XPathObjectFree {
  void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};
using XPathObject = std::unique_ptr<xmlXPathObject, XPathObjectFree>;

std::string textOf(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// The first node of an XPath query, or null.
xmlNode* firstNode(xmlXPathContext* ctx, const char* path) {
  XPathObject found(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), ctx));
  if (!found || !found->nodesetval || found->nodesetval->nodeNr < 1) return nullptr;
  return found->nodesetval->nodeTab[0];
}

std::vector<xmlNode*> elementChildren(xmlNode* node) {
  std::vector<xmlNode*> children;
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) children.push_back(c);
  }
  return children;
}

// One pass: a script may hold millions of the characters removed.
std::string replaceAll(const std::string& text, const std::string& what, const std::string& with) {
  std::string out;
  out.reserve(text.size());
  for (size_t from = 0;;) {
    const size_t at = text.find(what, from);
    out.append(text, from, at == std::string::npos ? std::string::npos : at - from);
    if (at == std::string::npos) return out;
    out += with;
    from = at + what.size();
  }
}

std::string removeAll(const std::string& text, const std::string& what) { return replaceAll(text, what, {}); }

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back({});
  if (text.empty()) parts.push_back({});
  return parts;
}

std::string lowerCopy(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Each item is lowered once, not once per comparison.
void sortCaseInsensitive(std::vector<std::string>& items) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(items.size());
  for (auto& item : items) keyed.emplace_back(lowerCopy(item), std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < items.size(); ++i) items[i] = std::move(keyed[i].second);
}

// Where the last "<name> = [" ends, any letter case of the names; npos when
// there is none. A scan for the opener, so no pattern backtracks over a
// large script.
size_t afterLastAssignment(const std::string& text, const std::vector<std::string>& names) {
  static const std::string opener = " = [";
  size_t found = std::string::npos;
  for (size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1)) {
    for (const auto& name : names) {
      if (at >= name.size() && ::strncasecmp(text.data() + at - name.size(), name.data(), name.size()) == 0) {
        found = at + opener.size();
      }
    }
  }
  return found;
}

// "^[\s\S]*(names) = \[" removed (everything up to the last assignment),
// then ",?\];[\s\S]*$" (from the first "];" on, with the comma before it
// where `eatComma`).
std::optional<std::string> listBody(const std::string& text, const std::vector<std::string>& names, bool eatComma) {
  const size_t start = afterLastAssignment(text, names);
  if (start == std::string::npos) return std::nullopt;
  const size_t end = text.find("];", start);
  if (end == std::string::npos) return std::nullopt;
  std::string rest = text.substr(start, end - start);
  if (eatComma && !rest.empty() && rest.back() == ',') rest.pop_back();
  return rest;
}

int64_t leadingInteger(const std::string& part) {
  size_t i = 0;
  while (i < part.size() && std::isspace(static_cast<unsigned char>(part[i]))) ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
  int64_t value = 0;
  for (; i < part.size() && std::isdigit(static_cast<unsigned char>(part[i])); ++i) {
    if (value < INT64_MAX / 10) value = value * 10 + (part[i] - '0');
  }
  return negative ? -value : value;
}

std::array<int64_t, 3> versionParts(const std::optional<std::string>& version) {
  std::array<int64_t, 3> parts{0, 0, 0};
  if (!version) return parts;
  auto pieces = split(*version, '.');
  for (size_t i = 0; i < 3 && i < pieces.size(); ++i) parts[i] = leadingInteger(pieces[i]);
  return parts;
}

}  // namespace

Outcome parse(const std::string& text, Parsed* out) {
  if (text.size() > static_cast<size_t>(INT32_MAX)) return Outcome::NotXml;
  std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "distribution.xml",
                                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return Outcome::NotXml;
  std::unique_ptr<xmlXPathContext, XPathContextFree> ctx(xmlXPathNewContext(doc.get()));
  if (!ctx) return Outcome::NotXml;
  xmlNode* title = firstNode(ctx.get(), "/installer-gui-script/title");
  xmlNode* auxinfo = firstNode(ctx.get(), "/installer-gui-script/auxinfo");
  xmlNode* tags = firstNode(ctx.get(), "/installer-gui-script/tags");
  if (!title || !auxinfo || !tags) return Outcome::MissingElements;
  Parsed parsed;
  for (xmlNode* child : elementChildren(tags)) {
    const std::string t = textOf(child);
    if (t.rfind("SUBUNDLE:", 0) == 0) parsed.bundleId = t.substr(9);
  }
  auto dictElements = elementChildren(auxinfo);
  auto entries = elementChildren(dictElements.empty() ? nullptr : dictElements.front());
  if (entries.size() % 2 != 0) return Outcome::OddAuxinfo;
  for (size_t i = 0; i + 1 < entries.size(); i += 2) parsed.auxinfo[textOf(entries[i])] = textOf(entries[i + 1]);
  parsed.title = textOf(title);
  if (xmlNode* strings = firstNode(ctx.get(), "/installer-gui-script/localization/strings")) {
    parsed.suTitleStrings = textOf(strings);
  }
  *out = std::move(parsed);
  return Outcome::Ok;
}

std::optional<std::string> parseSuTitleValue(const std::optional<std::string>& strings) {
  if (!strings) return std::nullopt;
  static const std::string prefix = "\"SU_TITLE\" = ";
  std::istringstream lines(*strings);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    return removeAll(removeAll(removeAll(line.substr(prefix.size()), "\""), ";"), "Install");
  }
  return std::nullopt;
}

std::vector<std::string> boardIDsFromDistribution(const std::string& text) {
  if (text.find("supportedBoardIDs") == std::string::npos && text.find("boardIds") == std::string::npos) return {};
  auto body = listBody(text, {"supportedBoardIDs", "boardIds"}, true);
  if (!body) return {};
  auto items = split(removeAll(removeAll(*body, "'"), " "), ',');
  sortCaseInsensitive(items);
  return items;
}

std::vector<std::string> deviceIDsFromDistribution(const std::string& text) {
  if (text.find("supportedDeviceIDs") == std::string::npos) return {};
  auto body = listBody(text, {"supportedDeviceIDs"}, false);
  if (!body) return {};
  std::string rest = removeAll(removeAll(*body, "'"), " ");
  for (char& c : rest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto items = split(rest, ',');
  sortCaseInsensitive(items);
  return items;
}

std::vector<std::string> unsupportedModelIdentifiersFromDistribution(const std::string& text) {
  if (text.find("nonSupportedModels") == std::string::npos) return {};
  auto body = listBody(text, {"nonSupportedModels"}, true);
  if (!body) return {};
  auto items = split(removeAll(replaceAll(*body, "','", "|"), "'"), '|');
  sortCaseInsensitive(items);
  return items;
}

bool isVersionStringLessThan(const std::optional<std::string>& version, const std::string& other) {
  return versionParts(version) < versionParts(other);
}

}  // namespace DistributionParser
