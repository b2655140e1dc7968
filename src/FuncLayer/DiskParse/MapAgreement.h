// MapAgreement: whether a volume's own records agree with its allocation
// map. A clean volume can still hold a file whose clusters the map calls
// free: a driver fault or a write cut short without a journal leaves such
// damage, and a check tool (chkdsk, fsck) repairs it. Until then the map
// cannot tell a writer which clusters are free.
#pragma once

enum class MapAgreement {
  Agrees,
  // A record names a cluster the map calls free, a chain is broken, or a
  // record cannot be read soundly: a writer that cannot prove a cluster free
  // treats it as used.
  Disagrees,
  MapUnreadable,  // the map itself cannot be found or read
};
