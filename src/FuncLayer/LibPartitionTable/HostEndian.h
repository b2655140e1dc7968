// The on-disk records of the partition tables are little-endian packed structs
// read and written as they are; this is the one place that relies on the host
// sharing that byte order.
#pragma once

#include <bit>

static_assert(std::endian::native == std::endian::little,
              "partition-table records are read in host byte order");
