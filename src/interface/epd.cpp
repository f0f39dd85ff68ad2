// The EPD test runner and the "eval" command; both arrive with the search.
#include "interface/x.h"

namespace velmo {

void RunEpdCommand(std::string_view, std::string_view) {}
void PrintEvaluation(std::string_view, std::string_view) {}

}  // namespace velmo
