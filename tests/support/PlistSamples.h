// Property-list values shared by the platform tests.
#pragma once

#include "Platform/Plist.h"

namespace vctest {

// Every type, nested dictionaries and arrays, non-ASCII texts and keys, the
// integer edges, NUL bytes in data and dates on both sides of the epoch
// (whole seconds, so XML keeps them exactly). Valid XML when written.
vc::PlistValue plistSample();

}  // namespace vctest
