// NetworkReachability: whether an address can be reached now.
//
// The network counts as reachable when some interface other than loopback is
// up, running and has an address. A loopback address, or a source that is a
// local file, is always reachable: it needs no network.
//
// Threads: callable from any thread.
#pragma once

#include <string>

namespace vc::NetworkReachability {

bool internetReachable();
// `source`: a web address, or a path of a local file (starts with '/').
bool canReach(const std::string& source);

}  // namespace vc::NetworkReachability
