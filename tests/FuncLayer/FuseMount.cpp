/*
 * Forwards the question to vcsweep, whose answer is returned unchanged.
 */
#include "FuncLayer/FuseMount.h"

namespace vctest {

bool fuseAvailable() { return vcsweep::fuseAvailable(); }

}  // namespace vctest
