// The UCI protocol. The handshake switches the mode; the other commands arrive with the
// search and the settings.
#include "interface/x.h"

namespace velmo {

void UciHandshake(std::string_view, std::string_view) {
  UciMode = true;
  XboardMode = false;
}

void UciIsReady(std::string_view, std::string_view) {}
void UciSetOption(std::string_view, std::string_view) {}
void UciPosition(std::string_view, std::string_view) {}
void UciGo(std::string_view, std::string_view) {}

}  // namespace velmo
