// Property-list values shared by the platform tests.
#pragma once

#include <ostream>

#include "Platform/Plist.h"

namespace vc {
// Lets test failures show a value as XML.
void PrintTo(const PlistValue& value, std::ostream* os);
}  // namespace vc

namespace vctest {

// Every type, nested dictionaries and arrays, non-ASCII texts and keys, the
// integer edges, NUL bytes in data and dates on both sides of the epoch
// (whole seconds, so XML keeps them exactly). Valid XML when written.
vc::PlistValue plistSample();

}  // namespace vctest
