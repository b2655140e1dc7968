// The used-run maps of the volume readers: start -> count, ascending by start,
// counted from the volume's first sector. CNtfsParse counts in units of 8
// clusters, CFatParse in the volume's sectors.
#pragma once

#include <cstdint>
#include <map>

using UsedRunMap = std::map<uint64_t, uint64_t>;
