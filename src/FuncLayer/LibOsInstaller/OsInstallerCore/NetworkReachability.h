// NetworkReachability: whether the internet may be reached now, as far as
// this machine can tell: an interface other than loopback is up and running
// with an IPv4 or IPv6 address. Threads: any.
#pragma once

namespace NetworkReachability {
bool internetReachable();
}
