// The xboard protocol. "xboard" and "new" are carried out by the dispatcher; the other
// commands arrive with the search.
#include "interface/x.h"

namespace velmo {

void XboardProtover(std::string_view, std::string_view) {}
void XboardPing(std::string_view, std::string_view) {}
void XboardEdit(std::string_view, std::string_view) {}
void XboardForce(std::string_view, std::string_view) {}
void XboardGo(std::string_view, std::string_view) {}
void XboardWhite(std::string_view, std::string_view) {}
void XboardBlack(std::string_view, std::string_view) {}
void XboardLevel(std::string_view, std::string_view) {}
void XboardSt(std::string_view, std::string_view) {}
void XboardSd(std::string_view, std::string_view) {}
void XboardTime(std::string_view, std::string_view) {}
void XboardPost(std::string_view, std::string_view) {}
void XboardNoPost(std::string_view, std::string_view) {}
void EditClear(std::string_view, std::string_view) {}
void EditSwitchColour(std::string_view, std::string_view) {}
void EditDone(std::string_view, std::string_view) {}
void EditPlacePiece(std::string_view, std::string_view) {}
void XboardOpponentMove(std::string_view, std::string_view) {}

}  // namespace velmo
