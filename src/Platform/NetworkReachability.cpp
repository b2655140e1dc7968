/*
 * Judges the network by the local interface list alone; canReach() lets local files and loopback
 * addresses through before it looks at any interface.
 */
#include "Platform/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "Platform/HttpClient.h"

namespace vc::NetworkReachability {

bool internetReachable() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool found = false;
  for (const ifaddrs* a = list; a && !found; a = a->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before the family is
    // read.
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
    const bool up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
    const int family = a->ifa_addr->sa_family;
    found = up && (family == AF_INET || family == AF_INET6);
  }
  ::freeifaddrs(list);
  return found;
}

bool canReach(const std::string& source) {
  if (!source.empty() && source.front() == '/') return true;
  return HttpClient::isLoopbackUrl(source) || internetReachable();
}

}  // namespace vc::NetworkReachability
