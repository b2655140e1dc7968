#include "FuncLayer/LibOsInstaller/OsInstallerCore/DistributionParser.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <regex>
#include <sstream>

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

std::string removeAll(std::string text, const std::string& what) {
  for (size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
  return text;
}

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) text.replace(at, what.size(), with);
  return text;
}

std::string removePattern(const std::string& text, const char* pattern) {
  return std::regex_replace(text, std::regex(pattern, std::regex::ECMAScript | std::regex::icase), "");
}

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

void sortCaseInsensitive(std::vector<std::string>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const std::string& a, const std::string& b) { return lowerCopy(a) < lowerCopy(b); });
}

// "^[\s\S]*" is written as a search for the last assignment, then the rest is
// cut at the first "];": the same result as the greedy patterns, without
// backtracking over a large script.
std::optional<std::string> listBody(const std::string& text, const std::vector<std::string>& names, bool eatComma) {
  std::regex assignment("(" + [&] {
    std::string alt;
    for (const auto& n : names) alt += (alt.empty() ? "" : "|") + n;
    return alt;
  }() + ") = \\[", std::regex::ECMAScript | std::regex::icase);
  size_t start = std::string::npos;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), assignment); it != std::sregex_iterator(); ++it) {
    start = static_cast<size_t>(it->position() + it->length());
  }
  if (start == std::string::npos) return std::nullopt;
  std::string rest = text.substr(start);
  const size_t end = rest.find("];");
  if (end == std::string::npos) return std::nullopt;
  rest.erase(end);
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
