// HostDevices: whether a host block device may be attached: it must not be
// mounted on the host, neither itself nor any of its partitions.
#pragma once

#include <string>

namespace macsim::HostDevices {

bool unused(const std::string& device, std::string* why);

}  // namespace macsim::HostDevices
