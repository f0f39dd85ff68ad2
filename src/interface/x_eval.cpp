// The "eval" command; it arrives with the evaluation.
#include "interface/x.h"

namespace velmo {

void PrintEvaluation(std::string_view, std::string_view) {}

}  // namespace velmo
