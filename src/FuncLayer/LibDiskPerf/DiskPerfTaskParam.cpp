/*
 * Picks the queue and thread settings of a step; numbers other than 2 to 4 get the sequential
 * read's.
 */
#include "FuncLayer/LibDiskPerf/DiskPerfTaskParam.h"

const DiskPerfCtrlParams& DiskPerfDetectParam::forStep(int32_t step) const {
  switch (step) {
    case twkDiskPerfDetectRandRead: return randomRead;
    case twkDiskPerfDetectSeqWrite: return seqWrite;
    case twkDiskPerfDetectRandWrite: return randomWrite;
    default: return seqRead;
  }
}
