// SharedEnums: the enumerations several screens share. An enumeration with
// raw values converts to them (rawValue) and back (fromRawValue, nullopt for
// a value that is not listed). Integer raw values are a case's position from
// 0; text raw values compare exactly, letter case included.
#pragma once

#include <array>
#include <optional>
#include <string_view>

// Step enumerations: each case names the child screen of the feature's
// container at that index (see StepJump.h).
enum class CloneDiskStepType { cloneDiskVC, cloningDiskVC, cloneDiskSuccessVC, cloneDiskFailedVC };
// Success and failure are separate steps, 3 and 4, so the end of a wipe jumps from 2 to one of
// them.
enum class DiskWiperStepType {
  diskWiperSelectDiskVC, diskWiperSelectWipeMethodVC, diskWiperWipingVC, diskWiperSuccessVC, diskWiperFailedVC
};
enum class OSInstallerStepType {
  osInstallerSelectOSVC, osInstallerSelectUSBVC, osInstallerCloningVC, osInstallerSuccessVC, osInstallerFailedVC
};
// The function entrance takes index 0, so the conversion screen is 1 and its two outcomes are 2
// and 3.
enum class Fat2ExFatStepType {
  diskFunctionEntranceVC, fat2ExFatConvertVC, fat2ExFatConvertSuccessVC, fat2ExFatConvertFailedVC
};
enum class BitLockerStepType {
  BitLockerEntranceVC, BitLockerConfirmVC, BitLockerTurnOffVC, BitLockerSuccessVC, BitLockerFailedVC
};
enum class BitLockerPopWindowStepType {
  BitLockerPopWindowPasswordVC, BitLockerPopWindowRecoveryKeyVC, BitLockerPopWindowKeyFinderVC
};

// The feature rows of the function entrance.
enum class DiskFunctionEntranceType {
  // The order must match EnumRaw<DiskFunctionEntranceType>::texts, since conversion goes by
  // position: cloneOS is 0 and spaceAnalyze is 11.
  cloneOS, cloneDisk, speedTest, diskHealth, diskWiper, diskUnlock, diskTurnOff, diskMBR2GPT, diskFat2ExFat,
  resizeContainer, ntfsWrite, spaceAnalyze
};
enum class DiskType { disk, volume };
enum class CloneDiskType { os, disk };
// This header gives the type no EnumRaw, so rawValue and fromRawValue do not compile for it; the
// same holds for OSInstallerType and DiskWiperType.
enum class SelectDiskType { source, destination };
enum class ClickSource { cloneDiskSouece, cloneDiskDestination };
enum class OSInstallerType { online, offline };
enum class BitLockerParameterType { bitLockerParameterPassWordType, bitLockerParameterRecoveryKeyType };
enum class DiskWiperType { wholeDisk, container };
enum class DiskWiperMethodType {
  tarnwickSecureErase, onePassZeros, onePassRandom, russianGost, britishHMGIS5, uSDoD522022ME, uSDoD522022MECE,
  peterGutmann
};
enum class SideBarRightClickMenuActionType { none, open, eject, mount, umount, rename, format };

// Raw values of each enumeration that has them.
template <class E>
struct EnumRaw;

// count must equal the number of cases: too low and fromRawValue refuses the last ones, too high
// and it returns values that name no case.
template <> struct EnumRaw<CloneDiskStepType> { static constexpr int count = 4; };
template <> struct EnumRaw<DiskWiperStepType> { static constexpr int count = 5; };
template <> struct EnumRaw<OSInstallerStepType> { static constexpr int count = 5; };
template <> struct EnumRaw<Fat2ExFatStepType> { static constexpr int count = 4; };
template <> struct EnumRaw<BitLockerStepType> { static constexpr int count = 5; };
template <> struct EnumRaw<BitLockerPopWindowStepType> { static constexpr int count = 3; };
template <> struct EnumRaw<DiskType> { static constexpr int count = 2; };
template <> struct EnumRaw<CloneDiskType> { static constexpr int count = 2; };
template <> struct EnumRaw<SideBarRightClickMenuActionType> { static constexpr int count = 7; };

// rawValue indexes this array by the case's position, so a new case needs its text at the same
// place; without one the read could go past the end.
template <> struct EnumRaw<DiskFunctionEntranceType> {
  static constexpr std::array<const char*, 12> texts = {
      "cloneOS", "cloneDisk", "speedTest", "diskHealth", "diskWiper", "diskUnlock",
      "diskTurnOff", "diskMBR2GPT", "diskFat2ExFat", "resizeContainer", "ntfsWrite", "spaceAnalyze"};
};
template <> struct EnumRaw<ClickSource> {
  static constexpr std::array<const char*, 2> texts = {"cloneDiskSouece", "cloneDiskDestination"};
};
// These texts drop the Type ending of the case names: the raw value is
// "bitLockerParameterPassWord", not "bitLockerParameterPassWordType".
template <> struct EnumRaw<BitLockerParameterType> {
  static constexpr std::array<const char*, 2> texts = {"bitLockerParameterPassWord", "bitLockerParameterRecoveryKey"};
};
template <> struct EnumRaw<DiskWiperMethodType> {
  static constexpr std::array<const char*, 8> texts = {
      "tarnwickSecureErase", "onePassZeros", "onePassRandom", "russianGost",
      "britishHMGIS5", "uSDoD522022ME", "uSDoD522022MECE", "peterGutmann"};
};

// The two concepts choose the overload by which member EnumRaw<E> has, count or texts. A
// specialization with both would make rawValue ambiguous.
template <class E>
concept IntegerRawEnum = requires { EnumRaw<E>::count; };
template <class E>
concept TextRawEnum = requires { EnumRaw<E>::texts; };

template <IntegerRawEnum E>
constexpr int rawValue(E e) {
  return static_cast<int>(e);
}

// Takes long long so that a 64-bit number is range-checked before it is narrowed: for DiskType, 0
// and 1 convert, while -1 and 2 give nullopt.
template <IntegerRawEnum E>
constexpr std::optional<E> fromRawValue(long long raw) {
  if (raw < 0 || raw >= EnumRaw<E>::count) return std::nullopt;
  return static_cast<E>(raw);
}

template <TextRawEnum E>
constexpr const char* rawValue(E e) {
  return EnumRaw<E>::texts[static_cast<size_t>(e)];
}

template <TextRawEnum E>
constexpr std::optional<E> fromRawValue(std::string_view raw) {
  for (size_t i = 0; i < EnumRaw<E>::texts.size(); ++i) {
    // raw is a string_view, so this compares characters, not pointers. i is the case's position:
    // "speedTest" matches at 2, which is DiskFunctionEntranceType::speedTest.
    if (raw == EnumRaw<E>::texts[i]) return static_cast<E>(i);
  }
  return std::nullopt;
}
