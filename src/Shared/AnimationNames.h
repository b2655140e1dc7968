// AnimationNames: the names of the animations in the resources. The vector
// ones are played frame by frame (vc::kit::LottieAnimation); the pictures are
// shown through GifHelper's page or as the animation itself. The texts are
// the resource names: the conversion screen's picture is "Fat2ExFatAnimation"
// with a capital F.
#pragma once

namespace AnimationName {

// Vector animations.
inline constexpr char refreshDiskLoadingAnimation[] = "refreshDiskLoadingAnimation";
inline constexpr char buyLoadingAnimation[] = "buyLoadingAnimation";
inline constexpr char osLoadingAnimation[] = "osLoadingAnimation";
inline constexpr char launchLoadingAnimation[] = "launchLoadingAnimation";  // declared; no screen plays it
// Animated pictures.
inline constexpr char cloningOSAnimation[] = "cloningOSAnimation";
inline constexpr char cloningDiskAnimation[] = "cloningDiskAnimation";
inline constexpr char osInstallerAnimation[] = "osInstallerAnimation";
inline constexpr char fat2ExFatAnimation[] = "Fat2ExFatAnimation";
inline constexpr char diskwiperAnimation[] = "diskwiperAnimation";
inline constexpr char internalSpaceAnalyzeAnimation[] = "internalSpaceAnalyzeAnimation";
inline constexpr char externalSpaceAnalyzeAnimation[] = "externalSpaceAnalyzeAnimation";
// The BitLocker turn-off screen names its picture itself.
inline constexpr char bitlockerAnimation[] = "bitlockerAnimation";

}  // namespace AnimationName

#include <optional>

#include "Shared/SharedEnums.h"

namespace AnimationName {

// The clone progress screen's picture for the kind of clone.
inline const char* forClone(CloneDiskType type) {
  return type == CloneDiskType::disk ? cloningDiskAnimation : cloningOSAnimation;
}

// The space-analysis scan screen's picture: the external one only for a
// volume known to be external.
inline const char* forSpaceAnalysis(std::optional<bool> volumeIsExternal) {
  return volumeIsExternal.value_or(false) ? externalSpaceAnalyzeAnimation : internalSpaceAnalyzeAnimation;
}

}  // namespace AnimationName
