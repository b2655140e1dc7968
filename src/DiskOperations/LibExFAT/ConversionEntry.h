// ConversionEntry: one file, directory or volume label on its way from the
// source file system to the exFAT tree: its exFAT entry set as bytes plus what
// the conversion core needs (kind, parent directory, data runs, error).
//
// The source fills it; the core completes first cluster, flags and checksum
// and copies the bytes into the new directory. One object is reused for the
// whole walk. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DiskOperations/Common/DataBuffer.h"
#include "DiskOperations/LibExFAT/BitmapMarks.h"
#include "DiskOperations/LibExFAT/ExfatOnDisk.h"

class ConversionEntry {
 public:
  enum EntryType : int32_t {
    ET_NONE = 0,
    ET_FILE = 1,
    ET_DIR = 2,
    ET_LABEL = 3,
    ET_DELETED = 5,
    ET_DIR_END = 6,
    ET_END = 7,
  };

  virtual ~ConversionEntry() = default;
  // Type 0, no bytes; the error code and the parent stay.
  virtual void Clear();
  virtual std::u16string GetName() const { return {}; }
  // The data in file order, as runs of absolute sectors.
  virtual std::vector<BitmapMark<uint64_t>> GetDataRun() { return {}; }
  // Sets the exFAT size of a directory entry; 0 or an ExFAT_ERROR.
  virtual int UpdateSubDirSize() { return 0; }

  EntryType GetType() const { return m_type; }
  void SetType(EntryType type) { m_type = type; }
  bool HasMore() const { return m_type != ET_END; }
  bool IsSubDir() const { return m_type == ET_DIR; }
  bool HasError() const { return m_errorCode != 0; }
  int GetErrorCode() const { return m_errorCode; }
  void SetErrorCode(int code) { m_errorCode = code; }
  uint32_t GetParent() const { return m_parent; }
  void SetParent(uint32_t cluster) { m_parent = cluster; }

  uint8_t* GetBuf() { return m_buf.data(); }
  const uint8_t* GetBuf() const { return m_buf.data(); }
  size_t GetBufSize() const { return m_buf.size(); }
  void resize(size_t n) { m_buf.resize(n, 0); }

  ExfatFileEntry* Meta1() { return reinterpret_cast<ExfatFileEntry*>(m_buf.data()); }
  const ExfatFileEntry* Meta1() const { return reinterpret_cast<const ExfatFileEntry*>(m_buf.data()); }
  ExfatStreamEntry* Meta2() { return reinterpret_cast<ExfatStreamEntry*>(m_buf.data() + 32); }
  const ExfatStreamEntry* Meta2() const { return reinterpret_cast<const ExfatStreamEntry*>(m_buf.data() + 32); }
  ExfatLabelEntry* Label() { return reinterpret_cast<ExfatLabelEntry*>(m_buf.data()); }

  uint32_t GetStartCluster() const { return Meta2()->firstCluster; }
  void SetStartCluster(uint32_t cluster) { Meta2()->firstCluster = cluster; }
  bool IsContiguous() const { return Meta2()->generalSecondaryFlags == 3; }
  void SetContiguous(bool contiguous) { Meta2()->generalSecondaryFlags = contiguous ? 3 : 1; }
  bool IsEmptyFile() const { return Meta2()->validDataLength == 0; }
  bool IsEmptyDir() const { return Meta2()->validDataLength == 0; }
  uint64_t GetDirSize() const { return Meta2()->dataLength; }
  uint16_t GetNameHash() const { return Meta2()->nameHash; }

  void SetReadOnly(bool on) { setAttribute(0x0001, on); }
  void SetHidden(bool on) { setAttribute(0x0002, on); }
  void SetSystem(bool on) { setAttribute(0x0004, on); }
  void SetDirectory(bool on) { setAttribute(0x0010, on); }
  void SetArchive(bool on) { setAttribute(0x0020, on); }
  void SetCompressed(bool on) { setAttribute(0x0800, on); }

  // Stores the entry set checksum in the file entry.
  void CheckSum();
  // Fills the label entry from GetName() (at most 11 code units).
  void UpdateLabel();

 protected:
  void setAttribute(uint16_t bit, bool on);

  EntryType m_type = ET_NONE;
  DataBuffer m_buf;
  uint32_t m_parent = 0;
  int m_errorCode = 0;
};
