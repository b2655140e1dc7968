#include "LogicalLayer/ConfigModule/TwkOnlineFireBaseCfg.h"

#include <algorithm>
#include <cctype>

#include "Platform/Dispatch.h"
#include "Platform/SystemLog.h"
#include "Platform/Workspace.h"

namespace {

std::string trimmed(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::vector<std::string> splitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    parts.push_back(text.substr(start, comma - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::optional<std::string> textField(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

TwkMacOsBlackListEntry entryFrom(const nlohmann::json& object) {
  TwkMacOsBlackListEntry entry;
  entry.osName = textField(object, "Name");
  entry.osVer = textField(object, "Version");
  entry.buildVer = textField(object, "Build");
  if (auto ids = textField(object, "board-id")) entry.boardIdArray = splitAtCommas(*ids);
  if (auto ids = textField(object, "device-id")) entry.deviceIdArray = splitAtCommas(*ids);
  return entry;
}

// Listed identifiers are trimmed: "a, b" names "b", not " b".
bool listNames(const std::vector<std::string>& list, const std::optional<std::string>& id) {
  const std::string wanted = id ? trimmed(*id) : std::string();
  if (wanted.empty()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& listed) { return equalIgnoringCase(trimmed(listed), wanted); });
}

}  // namespace

TwkOnlineFireBaseCfg& TwkOnlineFireBaseCfg::sharedInstance() {
  static TwkOnlineFireBaseCfg instance;
  return instance;
}

TwkOnlineFireBaseCfg::TwkOnlineFireBaseCfg() : TwkOnlineFireBaseCfg(Environment{}) {}

TwkOnlineFireBaseCfg::TwkOnlineFireBaseCfg(Environment environment) : environment_(std::move(environment)) {}

VxqFirebaseMan& TwkOnlineFireBaseCfg::client() const {
  return environment_.client ? *environment_.client : VxqFirebaseMan::VxqFirebaseInstance();
}

void TwkOnlineFireBaseCfg::setCallBack(Callback callback) {
  {
    std::lock_guard lock(m_);
    pBlockForFireBase_ = callback;
  }
  client().VxqSetCallBack(std::move(callback));
}

TwkOnlineFireBaseCfg::Callback TwkOnlineFireBaseCfg::pBlockForFireBase() const {
  std::lock_guard lock(m_);
  return pBlockForFireBase_;
}

void TwkOnlineFireBaseCfg::startFetchFireBase() { updateFireBaseConfigAsync(); }

// The job holds neither the facade nor a client that is gone.
void TwkOnlineFireBaseCfg::updateFireBaseConfigAsync() {
  vc::Queue& queue = environment_.queue ? *environment_.queue : vc::Dispatch::global();
  queue.async(client().initJob());
}

std::string TwkOnlineFireBaseCfg::getHomePageUrl(const std::string& language) const {
  return client().VxqQueryUrl("home", language);
}

std::string TwkOnlineFireBaseCfg::getPgrReferPage(const std::string& language) const {
  const std::string configured = client().VxqQueryUrl("pgr_refer_page", language);
  return configured.empty() ? kPgrReferPage : configured;
}

std::string TwkOnlineFireBaseCfg::getPrivacyPolicyUrl(const std::string& language) const {
  return client().VxqQueryUrl("privacy", language);
}

std::string TwkOnlineFireBaseCfg::getCheckUpdateUrl(const std::string& language) const {
  const std::string configured = client().VxqQueryUrl("check_update", language);
  return configured.empty() ? kCheckUpdateUrl : configured;
}

bool TwkOnlineFireBaseCfg::openUrlInBrowser(const std::string& text) const {
  return vc::Workspace::shared().openURL(text);
}

std::optional<TwkOnlineFireBaseCfg::BlackList> TwkOnlineFireBaseCfg::getOsBalckList(const std::string&) const {
  const auto value = client().VxqQueryJsonValue("macoscreator_blacklist");
  if (!value) return std::nullopt;
  if (!value->is_array()) {
    vc::SystemLog::write("remote configuration: the installer block list is not an array; ignored");
    return std::nullopt;
  }
  BlackList list;
  for (const nlohmann::json& element : *value) {
    if (!element.is_object()) continue;
    TwkMacOsBlackListEntry entry = entryFrom(element);
    const std::string key = entry.osVer.value_or("") + "_" + entry.buildVer.value_or("");
    list[key] = std::move(entry);
  }
  return list;
}

bool TwkOnlineFireBaseCfg::isCurOsCompatibaleFilterByFireBaseCfg(const std::string& key) const {
  const auto list = getOsBalckList("English");
  if (!list) return false;
  const auto entry = list->find(key);
  if (entry == list->end()) return false;
  const MachineIdentity machine = environment_.machine ? environment_.machine() : MachineIdentity::current();
  return listNames(entry->second.boardIdArray, machine.boardId) ||
         listNames(entry->second.deviceIdArray, machine.deviceId);
}
