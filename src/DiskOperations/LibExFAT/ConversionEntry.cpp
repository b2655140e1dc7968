/*
 * Edits the raw entry bytes through the typed views of the header, so each method first makes sure
 * that the buffer is long enough for them.
 */
#include "DiskOperations/LibExFAT/ConversionEntry.h"

#include <algorithm>

#include "DiskOperations/LibExFAT/CheckSum.h"

void ConversionEntry::Clear() {
  m_type = ET_NONE;
  m_buf.clear();
}

void ConversionEntry::setAttribute(uint16_t bit, bool on) {
  if (m_buf.size() < 64) return;
  if (on) {
    Meta1()->fileAttributes |= bit;
  } else {
    Meta1()->fileAttributes &= static_cast<uint16_t>(~bit);
  }
}

void ConversionEntry::CheckSum() {
  if (m_buf.size() < 64) return;
  // Covers the whole set, so any later change to the bytes makes it stale.
  Meta1()->setChecksum = CheckSum::CalDirEntryCheckSum(m_buf);
}

void ConversionEntry::UpdateLabel() {
  // Sized before Label() is taken, since resizing can move the bytes.
  m_buf.assign(32, 0);
  const std::u16string name = GetName();
  const size_t count = std::min<size_t>(name.size(), 11);
  ExfatLabelEntry* label = Label();
  label->entryType = count ? ExfatEntryType::kLabel : ExfatEntryType::kEmptyLabel;
  label->characterCount = static_cast<uint8_t>(count);
  for (size_t i = 0; i < count; ++i) label->volumeLabel[i] = static_cast<uint16_t>(name[i]);
}
