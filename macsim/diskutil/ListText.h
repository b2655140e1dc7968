// ListText: the table "diskutil list [id]" prints for people.
#pragma once

#include <string>

#include "model/Machine.h"

namespace macsim::ListText {

std::string build(const Machine& machine, const std::string& onlyWhole);

}  // namespace macsim::ListText
