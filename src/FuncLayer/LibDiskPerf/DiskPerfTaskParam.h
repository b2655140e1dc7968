// The parameters of one speed-test run: the volume, the test-file and block
// sizes, and the queue depth and thread count of each of the four steps in
// two parameter sets. Plain values; the engine keeps its own copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FuncLayer/LibDiskPerf/DiskPerfEntry.h"

// The four steps of a run, numbered as everywhere in the speed test.
enum twkDiskPerfDetectType : uint32_t {
  twkDiskPerfDetectSeqRead = 1,
  twkDiskPerfDetectRandRead = 2,
  twkDiskPerfDetectSeqWrite = 3,
  twkDiskPerfDetectRandWrite = 4,
};

struct DiskPerfCtrlParams {
  int32_t iQueueSize = 8;    // I/O queue depth
  int32_t iThreadCount = 1;  // parallel jobs
};

struct DiskPerfDetectParam {
  DiskPerfCtrlParams seqRead;
  DiskPerfCtrlParams randomRead;
  DiskPerfCtrlParams seqWrite;
  DiskPerfCtrlParams randomWrite;

  // The settings of step 1 to 4.
  const DiskPerfCtrlParams& forStep(int32_t step) const;
};

struct DiskPerfTaskParam {
  std::optional<DiskPerfEntry> diskPerfEntry;
  std::string strTestDataLen = "1GB";
  std::string strTestDataBlockLen = "4KB";
  int32_t iUseParamType = 1;  // 1: defaultParam, any other value: nvmeSsdParam
  DiskPerfDetectParam defaultParam;
  DiskPerfDetectParam nvmeSsdParam;

  const DiskPerfDetectParam& usedParam() const { return iUseParamType == 1 ? defaultParam : nvmeSsdParam; }
};
