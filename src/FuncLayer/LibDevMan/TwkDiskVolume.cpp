/*
 * Builds a volume record in a fixed sequence: fetch the information, read the plain fields, settle
 * the sizes, mark system volumes, then apply the APFS role. Information comes from the owner's
 * cached map when that holds the identifier and from the tool session otherwise. The df table and
 * the list of system volumes come from the same session.
 */
#include "FuncLayer/LibDevMan/TwkDiskVolume.h"

#include "FuncLayer/LibDevMan/TwkDfParser.h"
#include "FuncLayer/LibDevMan/TwkPlistField.h"
#include "FuncLayer/LibDevMan/TwkVolumeFields.h"

using F = TwkPlistField;

TwkDiskVolume::TwkDiskVolume(std::shared_ptr<TwkToolSession> session)
    : session_(session ? std::move(session) : std::make_shared<TwkToolSession>()) {}

// A cached entry is returned without asking the tool, so it is only as fresh as the map the owner
// last handed in.
std::optional<vc::PlistValue> TwkDiskVolume::infoFor(const std::string& identifier) {
  if (_allDiskIdentiferDict) {
    if (const auto cached = _allDiskIdentiferDict->find(identifier); cached != _allDiskIdentiferDict->end()) {
      return cached->second;
    }
  }
  return session_->info(identifier);
}

std::shared_ptr<TwkVolumeEntry> TwkDiskVolume::getVolumeInfo(const std::string& identifier, const std::string&,
                                                             int32_t parentType) {
  TwkToolSession::Pass pass(*session_);
  const auto info = infoFor(identifier);
  if (!info) return nullptr;
  auto volume = std::make_shared<TwkVolumeEntry>();
  TwkVolumeFields::Read(*volume, *info);
  if (!volume->diskIdentifier) return nullptr;  // before any further tool run
  volume->parentType = parentType;
  TwkVolumeFields::NameUnknown(*volume);
  fillSizes(*volume, *info, parentType);
  volume->IsOsInside = isOsInside(volume->diskIdentifier);
  TwkVolumeFields::NameReserved(*volume);
  // Last, because an APFS quota and its in-use figure overwrite the sizes that fillSizes set.
  applyRole(*volume);
  return volume;
}

void TwkDiskVolume::fillSizes(TwkVolumeEntry& volume, const vc::PlistValue& info, int32_t parentType) {
  volume.containerTotalSize = 0;
  volume.containerUsedSize = 0;
  if (parentType == kParentContainer) {
    volume.containerTotalSize = F::Int64(info, "APFSContainerSize");
    // A missing figure reads as 0: size 500 with free 200 gives 300 used, but without the free
    // value all 500 count as used.
    volume.containerUsedSize = volume.containerTotalSize - F::Int64(info, "APFSContainerFree");
  }
  if (TwkVolumeFields::NeedsDf(volume)) TwkVolumeFields::TakeDf(volume, session_->dfTable());
}

void TwkDiskVolume::applyRole(TwkVolumeEntry& volume) const {
  TwkVolumeFields::TakeRole(volume, _allApsRoleDict.get());
}

int64_t TwkDiskVolume::getContainerUsedSize(const std::optional<std::string>& identifier) {
  if (!identifier) return 0;
  TwkToolSession::Pass pass(*session_);
  const auto info = infoFor(*identifier);
  if (!info || !F::Has(*info, "APFSContainerReference")) return 0;
  return F::Int64(*info, "APFSContainerSize") - F::Int64(*info, "APFSContainerFree");
}

bool TwkDiskVolume::isOsInside(const std::optional<std::string>& identifier) {
  if (!identifier) return false;
  // When getVolumeInfo is the caller, this pass opens inside that method's own, so passes on one
  // session must be able to nest.
  TwkToolSession::Pass pass(*session_);
  const auto& systems = session_->systemDisks();
  if (!systems) return false;
  for (const TwkSystemDiskEntry& system : *systems) {
    // `identifier` holds a text by now, so an entry whose own identifier is absent cannot match.
    if (system.diskIdentifier == identifier) return true;
  }
  return false;
}

TwkDfTable TwkDiskVolume::getCmdDfDiskInfo() { return TwkDfParser::Read(*TwkToolRunner::shared()); }

std::string TwkDiskVolume::deleteSuffix(std::string_view text, std::string_view prefix) {
  return TwkDfParser::deleteSuffix(text, prefix);
}
