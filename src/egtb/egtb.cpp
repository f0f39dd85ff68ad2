// Endgame tables. There are no tables yet: none is present, so no probe answers and
// releasing them has nothing to free.
#include "egtb/egtb.h"

namespace velmo {

bool EgtbAvailable = false;

int ProbeEndgameTables(int, int) { return NoTableResult; }

int RootProbe(int) { return NoRootResult; }

void ReleaseTables() {}

}  // namespace velmo
