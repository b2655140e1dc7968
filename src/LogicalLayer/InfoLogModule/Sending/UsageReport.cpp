/*
 * Writes one report as a single line of JSON, with the keys in the order they are assigned here.
 */
#include "LogicalLayer/InfoLogModule/Sending/UsageReport.h"

#include <nlohmann/json.hpp>

std::string UsageReport::toJson() const {
  nlohmann::ordered_json object;
  object["time"] = time;
  object["page"] = page;
  object["activity"] = activity;
  object["attribute"] = attribute;
  object["source"] = source;
  // The replace handler matters because dump's default handler throws on text that is not valid
  // UTF-8.
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
