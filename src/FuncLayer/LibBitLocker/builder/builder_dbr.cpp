#include "FuncLayer/LibBitLocker/builder/builder_dbr.h"

#include <cstring>

#include "FuncLayer/LibBitLocker/metadata/OnDisk.h"

namespace bitlocker::builder {

using namespace metadata;

namespace {
// Real-mode code run when a PC boots the volume: it prints the message that
// byte 507 names, goes on at the one byte 509 names when it meets 0xFF, and
// on the final 0x00 waits for a key and asks the firmware to boot again.
constexpr uint8_t kBootStub[] = {
    0x31, 0xC0,              // xor ax, ax
    0x8E, 0xD0,              // mov ss, ax
    0xBC, 0x00, 0x7C,        // mov sp, 0x7C00
    0x8E, 0xD8,              // mov ds, ax
    0x8E, 0xC0,              // mov es, ax
    0xFC,                    // cld
    0xA0, 0xFB, 0x7D,        // mov al, [0x7DFB]  (byte 507)
    0x30, 0xE4,              // print: xor ah, ah
    0xBE, 0x00, 0x7D,        // mov si, 0x7D00    (byte 256)
    0x01, 0xC6,              // add si, ax
    0xAC,                    // next: lodsb
    0x3C, 0xFF,              // cmp al, 0xFF
    0x74, 0x0D,              // je second
    0x84, 0xC0,              // test al, al
    0x74, 0x0E,              // jz done
    0xB4, 0x0E,              // mov ah, 0x0E
    0xBB, 0x07, 0x00,        // mov bx, 7
    0xCD, 0x10,              // int 0x10
    0xEB, 0xEE,              // jmp next
    0xA0, 0xFD, 0x7D,        // second: mov al, [0x7DFD]  (byte 509)
    0xEB, 0xE2,              // jmp print
    0x30, 0xE4,              // done: xor ah, ah
    0xCD, 0x16,              // int 0x16
    0xCD, 0x19,              // int 0x19
};
static_assert(sizeof kBootStub <= 70);

constexpr char kMessages[] =
    "\r\nRemove disks or other media.\xFF"
    "\r\nDisk error\xFF"
    "\r\nPress any key to restart\r\n";
static_assert(sizeof kMessages == 73);  // the final 0x00 included
}  // namespace

bool builder_dbr::build_dbr_from_fsdbr(const uint8_t* fs_sector, uint8_t* out) const {
  fve_boot_sector bs{};
  bs.jump[0] = 0xEB, bs.jump[1] = 0x58, bs.jump[2] = 0x90;
  std::memcpy(bs.fs_name, kFveSignature, 8);
  std::memcpy(bs.bpb, fs_sector + 11, sizeof bs.bpb);
  bs.fat32_sectors_per_fat = 0x1FE0;
  bs.fat32_fsinfo_sector = 1;
  bs.fat32_backup_boot_sector = 6;
  bs.drive_number = 0x80;
  bs.ext_boot_signature = 0x29;
  std::memcpy(bs.volume_label, "NO NAME    ", 11);
  std::memcpy(bs.fs_type, "FAT32   ", 8);
  std::memcpy(bs.boot_stub, kBootStub, sizeof kBootStub);
  std::memcpy(bs.volume_guid, FVE_IDENTIFIER, 16);
  const auto info = information_offset();
  for (int i = 0; i < 3; ++i) bs.information_offset[i] = info[i];
  const auto eow = eow_information_offset();
  auto* self = const_cast<builder_dbr*>(this);
  if (self->process_of_paused() && has_vblock_ext() && eow[1] != 0) {
    bs.eow_information_offset[0] = eow[0];
    bs.eow_information_offset[1] = eow[1];
    std::memcpy(bs.volume_guid, FVE_EOW_IDENTIFIER, 16);
  }
  std::memcpy(bs.messages, kMessages, sizeof kMessages);
  std::memset(bs.filler_x, 'x', sizeof bs.filler_x);
  std::memset(bs.filler_ff, 0xFF, sizeof bs.filler_ff);
  bs.message_offsets[0] = 0x00, bs.message_offsets[1] = 0x1F, bs.message_offsets[2] = 0x2C;
  bs.end_marker = kEndMarker;
  std::memcpy(out, &bs, sizeof bs);
  return std::memcmp(out + 3, kFveSignature, 8) == 0;
}

}  // namespace bitlocker::builder
