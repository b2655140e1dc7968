// MbrTableRule: whether a disk's first sector holds a partition table that
// the system reads, whatever the sector's first bytes say.
//
// Partitioning a disk that once held one whole-disk FAT volume often keeps
// that volume's boot sector in front of the new table (the tools write only
// bytes 440-511). The kernel's partition reader and fdisk read the table
// then; so does this system. A volume's own boot sector rarely passes the
// rule by chance: its bytes 446-509 are boot code, text or zeros.
//
// A table holds when the sector ends with 0x55 0xAA, every entry's boot flag
// is 0 or 0x80, at least one entry is in use (type not 0), and every entry in
// use has a known type, starts after sector 0 (an entry over sector 0 would
// hold the table itself, as the stand-in table some formatters put into a
// whole-disk volume's boot sector does), has sectors, ends inside the disk
// and overlaps no other. That rule decides which partitions a disk lists.
//
// A writer that would take the whole disk for one volume asks the wider
// question, couldHoldTable: some system may read a table wherever the sector
// ends with 0x55 0xAA, every boot flag is 0 or 0x80 (as the kernel and
// libblkid require) and any entry is in use (a type and a size that are not
// zero), whatever its type or extent: a vendor's
// type no list knows, a GPT's protective entry of 0xFFFFFFFF sectors, one
// that runs past the disk. An entry that starts at sector 0 is left out: it
// spans the sector itself, so it names the volume that begins there (the
// stand-in table some formatters write), never other data. Plain functions;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vc::MbrTableRule {

constexpr size_t kSectorBytes = 512;

// `sector`: the first kSectorBytes bytes of the disk; `diskSectors`: the
// disk's length in its own sectors (the unit of the entries).
bool holdsTable(const uint8_t* sector, uint64_t diskSectors);
// Whether a writer must not take the disk for one bare volume.
bool couldHoldTable(const uint8_t* sector);
// A type byte that some system gives to a partition (0 is none).
bool isKnownType(uint8_t type);

}  // namespace vc::MbrTableRule
