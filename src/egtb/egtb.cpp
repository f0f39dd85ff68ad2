// Endgame tables. No table is loaded yet, so releasing them has nothing to free.
#include "egtb/egtb.h"

namespace velmo {

void ReleaseTables() {}

}  // namespace velmo
