#include "FuncLayer/LibDevOp/TwkErasedVolumeFinder.h"

#include <algorithm>

#include "FuncLayer/LibDevOp/TwkArgCheck.h"

namespace {

std::vector<std::string> identifiersOf(const std::vector<std::shared_ptr<TwkContainerEntry>>& containers) {
  std::vector<std::string> ids;
  for (const auto& c : containers) {
    if (c && c->diskIdentifier) ids.push_back(*c->diskIdentifier);
  }
  return ids;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

TwkErasedVolumeFinder::TwkErasedVolumeFinder(TwkVolumeDirectory::Factory directories, std::string identifier,
                                             std::string phyIdentifier)
    : directories_(std::move(directories)),
      identifier_(std::move(identifier)),
      phyIdentifier_(std::move(phyIdentifier)) {}

bool TwkErasedVolumeFinder::noteContainersBefore() {
  auto directory = directories_ ? directories_() : nullptr;
  if (!directory) return false;
  containersBefore_ = identifiersOf(directory->getDiskContainerList(phyIdentifier_));
  return true;
}

// The erased volume's container: its own when it was an APFS volume, else the
// one container that the erase put on the partition or the disk.
std::optional<std::string> TwkErasedVolumeFinder::containerAfter(TwkVolumeDirectory& directory) const {
  const std::vector<std::string> after = identifiersOf(directory.getDiskContainerList(phyIdentifier_));
  const auto own = getContainerIdetifier(identifier_);
  if (own && *own != phyIdentifier_ && contains(after, *own)) return own;
  const bool wholeDisk = identifier_ == phyIdentifier_;
  std::vector<std::string> added;
  for (const std::string& id : after) {
    if (wholeDisk || !contains(containersBefore_, id)) added.push_back(id);
  }
  if (added.size() != 1) return std::nullopt;
  return added.front();
}

std::optional<std::string> TwkErasedVolumeFinder::find(const std::string& name) const {
  auto directory = directories_ ? directories_() : nullptr;
  if (!directory) return std::nullopt;
  const auto container = containerAfter(*directory);
  if (!container) return std::nullopt;
  std::vector<std::string> named;
  for (const auto& volume : directory->getContainerVolumeList(*container)) {
    if (!volume || volume->volumeName != name || !volume->diskIdentifier) continue;
    if (*volume->diskIdentifier == identifier_) return identifier_;
    named.push_back(*volume->diskIdentifier);
  }
  if (named.size() != 1 || !checkIdentiferValid(named.front())) return std::nullopt;
  return named.front();
}
