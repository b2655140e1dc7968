// MachineJson: machine.json <-> Machine.
//
// The keys are the field names of the records in Machine.h; a key that is
// missing takes the record's default, so hand-written machines (tests) may
// give only what they need. macsim/README.md documents the schema.
#pragma once

#include <optional>
#include <string>

#include "model/Machine.h"

namespace macsim {

// Empty when the text is not a machine (malformed JSON, wrong types).
std::optional<Machine> machineFromJson(const std::string& text, std::string* why = nullptr);
std::string machineToJson(const Machine& machine);

}  // namespace macsim
