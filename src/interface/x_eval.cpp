// The "eval" command: the static evaluation of the game position.
#include <string>

#include "core/params.h"
#include "eval/eval.h"
#include "interface/x.h"

namespace velmo {

// Always white's view with white's side-to-move bonus, whoever is to move, and a window so
// wide that the lazy exit never cuts the score short.
void PrintEvaluation(std::string_view, std::string_view) {
  WriteLine("Evaluation  " + std::to_string(Evaluate(White, 1, -Infinity, Infinity)));
}

}  // namespace velmo
