// The EPD test runner; it arrives with the search.
#include "interface/x.h"

namespace velmo {

void RunEpdCommand(std::string_view, std::string_view) {}

}  // namespace velmo
