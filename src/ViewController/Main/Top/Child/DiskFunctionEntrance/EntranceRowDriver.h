// EntranceRowDriver: a feature row of the function entrance page whose
// behaviour lives in a class of its own - the NTFS write row (feature 11)
// and the BitLocker rows (features 6 and 7). The page hands the driver its
// row each time the rows are built; the driver sets the row's title, icon,
// button and click action. A row without a driver shows its resting face
// and its click does nothing.
//
// Threads: main thread only.
#pragma once

class FunctionEntranceRowView;

class EntranceRowDriver {
 public:
  virtual ~EntranceRowDriver() = default;
  virtual void prepareRow(FunctionEntranceRowView& row) = 0;
};
