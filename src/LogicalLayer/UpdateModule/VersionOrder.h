// VersionOrder: the order of two version texts. Runs of digits compare by
// their numeric value (13.10 after 13.9, 2.0 after 1.99, however many
// digits), every other character one by one; a text that is the start of the
// other comes first (1.2 before 1.2.0).
#pragma once

#include <string_view>

namespace VersionOrder {

// <0 when `a` comes first, 0 when equal, >0 when `b` comes first.
int compare(std::string_view a, std::string_view b);

}  // namespace VersionOrder
