// Win-ability: the endgames a side cannot win. None is recognised yet.
#include "eval/eval.h"

namespace velmo {

void SetWinFlags(int, int) {}

}  // namespace velmo
