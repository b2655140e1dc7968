// EntranceFeatureDrivers: plugs the NTFS write row (EntranceNtfsWriteRow) and
// the BitLocker rows (EntranceBitLockerRow) into an entrance page. The page
// keeps its rows; the drivers fill and run them, hang the tip strip in the
// page, follow the page being shown and hidden, and turn the page to its
// empty state when its volume has left the device model.
//
// The NTFS write module and the BitLocker side come from the page's
// environment (ntfsWrite, bitLocker), else the process's own: the NTFS
// write module, and the BitLocker tasks of the environment's task module.
//
// Threads: main thread only.
#pragma once

class DiskFunctionEntranceViewController;

void attachEntranceFeatureDrivers(DiskFunctionEntranceViewController& page);
