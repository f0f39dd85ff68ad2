// Standard algebraic notation against the game position: the text is split into piece,
// origin hints, capture mark, destination and promotion, and matched with the moves the
// engine's generators produce and MakeMove finds legal.
#include "san.h"

#include <cctype>
#include <string>

#include "core/attacks.h"
#include "core/make.h"
#include "movegen/captures.h"
#include "movegen/genmoves.h"
#include "movegen/legal.h"

namespace velmo::book {

namespace {

// The piece a SAN move names by its letter (a pawn move names none), 0 for no piece letter.
int SanPieceOfLetter(char c) {
  const int type = PieceTypeOfLetter(c);
  return type == Pawn ? 0 : type;
}

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// What the text asks for; -1 in a field means "any".
struct Wanted {
  int type = Pawn;
  int fromFile = -1, fromRank = -1;
  int to = NoSquare;
  int promotion = 0;
  bool capture = false;
  int castle = 0;  // 1 king's side, 2 queen's side
};

bool Parse(std::string_view text, Wanted& w) {
  while (!text.empty() && std::string_view("+#!?").find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  // An en passant remark glued to the capture ("exd6e.p.", "exd6ep").
  if (text.size() > 4 && text.substr(text.size() - 4) == "e.p.") text.remove_suffix(4);
  if (text.size() > 2 && text.substr(text.size() - 2) == "ep") text.remove_suffix(2);
  if (text == "O-O" || text == "0-0") return w.castle = 1, true;
  if (text == "O-O-O" || text == "0-0-0") return w.castle = 2, true;
  if (text.size() < 2) return false;

  // A promotion at the end: "e8=Q", "e8Q", "e8q". A destination ends in a digit, so a
  // letter there can only be the promotion piece.
  if (text.size() >= 3 &&
      std::string_view("QRBNqrbn").find(text.back()) != std::string_view::npos) {
    w.promotion = SanPieceOfLetter(static_cast<char>(std::toupper(text.back())));
    text.remove_suffix(1);
    if (text.back() == '=') text.remove_suffix(1);
  }
  if (text.size() < 2 || !IsFile(text[text.size() - 2]) || !IsRank(text.back())) return false;
  w.to = (text.back() - '1') * 8 + (text[text.size() - 2] - 'a');
  text.remove_suffix(2);

  if (!text.empty() && SanPieceOfLetter(text[0])) {
    w.type = SanPieceOfLetter(text[0]);
    text.remove_prefix(1);
  }
  // The capture mark, or the dash of the long form "Ng1-f3".
  if (!text.empty() && (text.back() == 'x' || text.back() == ':')) {
    w.capture = true;
    text.remove_suffix(1);
  } else if (!text.empty() && text.back() == '-') {
    text.remove_suffix(1);
  }
  if (!text.empty() && IsFile(text[0])) w.fromFile = text[0] - 'a', text.remove_prefix(1);
  if (!text.empty() && IsRank(text[0])) w.fromRank = text[0] - '1', text.remove_prefix(1);
  if (!text.empty()) return false;
  if (w.promotion && w.type != Pawn) return false;
  return true;
}

bool Fits(Move m, const Wanted& w) {
  if (w.castle) return (m & MoveCastle) && (FileOfSquare(MoveTo(m)) == 6) == (w.castle == 1);
  if (MovingType(m) != w.type || MoveTo(m) != w.to) return false;
  if (w.fromFile >= 0 && FileOfSquare(MoveFrom(m)) != w.fromFile) return false;
  if (w.fromRank >= 0 && RankOfSquare(MoveFrom(m)) != w.fromRank) return false;
  if (w.capture && !(m & MoveCapture)) return false;
  // A promotion written without its piece is taken as a queen.
  if (m & MovePromotion) return PromotionType(m) == (w.promotion ? w.promotion : Queen);
  return w.promotion == 0;
}

}  // namespace

SanResult ResolveSan(std::string_view text, Move& move) {
  Wanted wanted;
  if (!Parse(text, wanted)) return SanResult::Unreadable;
  int found = 0;
  ForEachLegalMove(SideToMove, 1, [&](Move m) {
    if (Fits(m, wanted) && found++ == 0) move = m;
  });
  return found == 0 ? SanResult::Illegal : found == 1 ? SanResult::Ok : SanResult::Ambiguous;
}

const char* SanResultText(SanResult result) {
  switch (result) {
    case SanResult::Ok:
      return "move";
    case SanResult::Unreadable:
      return "unreadable move";
    case SanResult::Illegal:
      return "illegal move";
    case SanResult::Ambiguous:
      return "ambiguous move";
  }
  return "";
}

}  // namespace velmo::book
