// NodeLookup: the managers' lookup by identifier. A node is answered only
// when its own record carries the identifier it is stored under.
#pragma once

#include <string>

template <typename Map>
typename Map::mapped_type FindNodeById(const Map& nodes, const std::string& identifier) {
  auto it = nodes.find(identifier);
  if (it == nodes.end() || !it->second || it->second->GetIdentifier() != identifier) return nullptr;
  return it->second;
}
