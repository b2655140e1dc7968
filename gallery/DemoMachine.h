// The gallery's demo machine: made once per run by macsim beside the
// gallery's settings, with MACSIM_ROOT pointing at it.
#pragma once

#include <QString>

// The folder holding the machine ("mac") and a run folder ("run"); empty
// when the machine could not be made.
QString demoMachine();
