// The transposition table. The table itself arrives with the search; a new game already
// clears it through here.
#include "core/tt.h"

namespace velmo {

void ClearTT() {}

}  // namespace velmo
