#include "FuncLayer/LibDevOp/TwkVolumeDirectory.h"

TwkVolumeDirectory::Factory TwkVolumeDirectory::defaultFactory() {
  return [] { return std::unique_ptr<TwkVolumeDirectory>(); };
}
