// CleanState: what a volume says of its last unmount. A volume that was not
// cleanly unmounted may use clusters its allocation map does not show yet.
#pragma once

enum class CleanState {
  Clean,
  Dirty,       // marked as not cleanly unmounted, or as holding errors
  Unreadable,  // the mark cannot be read soundly
};
