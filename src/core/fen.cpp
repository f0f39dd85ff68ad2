// The lenient FEN reader with its refusal of broken placements, and NewGame.
#include "core/fen.h"

#include <cstdlib>
#include <string>

#include "core/attacks.h"
#include "core/bitboards.h"
#include "core/castling.h"
#include "core/hash.h"
#include "core/init.h"
#include "core/preeval.h"
#include "core/sides.h"
#include "core/tt.h"
#include "egtb/egtb.h"
#include "interface/x_state.h"

namespace velmo {

const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

namespace {

// The type of a FEN piece letter and its colour (upper case white), 0 for any other character.
int PieceFromLetter(char c, int& side) {
  if (const int type = PieceTypeOfLetter(c)) return side = White, type;
  if (c >= 'a' && c <= 'z')
    if (const int type = PieceTypeOfLetter(char(c - 'a' + 'A'))) return side = Black, type;
  return 0;
}

// Placement scan, side letter and castling/en passant part; fills the piece boards, the
// side to move, the castlings asked for, and the en passant and king fields of record 1.
// Returns false when a piece lands off the board or on an occupied square.
bool ReadFen(std::string_view s, CastlingRequest& castling) {
  PlyState& state = PlyStates[1];
  const auto at = [&](size_t i) { return i < s.size() ? s[i] : '\0'; };
  bool placed = true;
  Bitboard occupied = 0;
  size_t i = 0;
  if (!s.empty()) {
    int r = 8, q = 56;
    for (;;) {
      if (r == 0) break;
      const char c = s[i];
      int side = White;
      if (c >= '1' && c <= '8') {
        q += c - '0';
        if (q == 8) break;
      } else if (c == '/') {
        r--;
        q = (r - 1) * 8;
      } else if (const int type = PieceFromLetter(c, side)) {
        if (q < 0 || q > 63 || (occupied & SquareMask[q])) {
          placed = false;
        } else {
          Board.Men[side][type] |= SquareMask[q];
          occupied |= SquareMask[q];
          if (type == King) (side == White ? state.WhiteKingSq : state.BlackKingSq) = q;
        }
        q++;
        if (q == 8 && r == 1) break;
      }
      if (++i >= s.size()) break;
    }
  }

  bool sideFound = false;
  for (char letter : {'w', 'b'}) {
    for (size_t k = i; k < i + 3 && !sideFound; k++) {
      if (at(k) == letter) {
        SideToMove = letter == 'w' ? White : Black;
        i = k;
        sideFound = true;
      }
    }
    if (sideFound) break;
  }
  if (sideFound) {
    // A rook's file letter counts only in the castling field, the word after the side letter
    // (a letter and a digit there are an en passant square).
    size_t field = i + 1;
    while (field < s.size() && (s[field] == ' ' || s[field] == '\t')) field++;
    for (size_t k = field; k < s.size() && s[k] != ' ' && s[k] != '\t'; k++)
      if (!(at(k + 1) >= '1' && at(k + 1) <= '8')) ReadCastlingLetter(s[k], castling);
    for (size_t k = i + 1; k < s.size(); k++) {
      const char c = s[k];
      if (CastlingRightOfLetter(c)) {
        ReadCastlingLetter(c, castling);
      } else if (c >= 'a' && c <= 'h') {
        const char name[3] = {c, at(k + 1), '\0'};
        const int square = SquareFromName(name);
        if (square != NoSquare) state.EpSquare = square;
      }
    }
  }
  return placed;
}

bool PlacementIsLegal() {
  if (PopCount(WhiteKing()) != 1 || PopCount(BlackKing()) != 1) return false;
  if ((WhitePawns() | BlackPawns()) & (RankMask[0] | RankMask[7])) return false;
  if (PopCount(WhitePieces()) > 16 || PopCount(BlackPieces()) > 16) return false;
  const PlyState& state = PlyStates[1];
  return SideToMove == White ? !AttackedByWhite(state.BlackKingSq)
                             : !AttackedByBlack(state.WhiteKingSq);
}

// The castlings asked for set the game's rules, and those whose king or rook is not at home
// go, as does an en passant square no pawn can just have passed: either would make the
// generators build moves that do not fit the board.
void DropImpossibleRights(const CastlingRequest& castling) {
  PlyState& state = PlyStates[1];
  state.Castling = SetCastlingRules(castling, Board.Men);

  const int ep = state.EpSquare;
  if (ep == 0) return;
  const int forward = StepForwardOf(SideToMove);
  const int pawnSquare = ep - forward, startSquare = ep + forward;
  const Bitboard enemyPawns = Board.Men[1 - SideToMove][Pawn];
  if (RankOf[ep] != OwnRank(SideToMove, Rank6) || !(enemyPawns & SquareMask[pawnSquare]) ||
      (AllPieces() & (SquareMask[ep] | SquareMask[startSquare])))
    state.EpSquare = 0;
}

}  // namespace

void DerivePosition(int side) {
  for (int colour = White; colour <= Black; colour++) {
    Bitboard* men = Board.Men[colour];
    men[0] = men[Pawn] | men[Knight] | men[Bishop] | men[Rook] | men[Queen] | men[King];
    Board.RooksQueens[colour] = men[Rook] | men[Queen];
    Board.BishopsQueens[colour] = men[Bishop] | men[Queen];
  }
  AllPieces() = WhitePieces() | BlackPieces();
  RotatedFiles() = RotatedA1H8() = RotatedA8H1() = 0;
  for (Bitboard b = AllPieces(); b; b = PopLowest(b)) {
    const int s = LowestSquare(b);
    RotatedFiles() |= RotMaskFiles[s];
    RotatedA1H8() |= RotMaskA1H8[s];
    RotatedA8H1() |= RotMaskA8H1[s];
  }

  PlyState& state = PlyStates[1];
  state.WhiteKingSq = WhiteKing() ? LowestSquare(WhiteKing()) : NoSquare;
  state.BlackKingSq = BlackKing() ? LowestSquare(BlackKing()) : NoSquare;
  state.WhiteUnits = PieceUnits(White);
  state.BlackUnits = PieceUnits(Black);
  state.Material = MaterialBalance();
  state.Key = FullKey(side, state.EpSquare);
  state.PawnKey = FullPawnKey();
  const int king = KingSquare(state, side);
  state.InCheck = king != NoSquare && IsAttackedBy(1 - side, king);
}

bool SetupFromFen(std::string_view text) {
  // Keep what a refused text must leave untouched.
  const Position savedBoard = Board;
  const PlyState savedState = PlyStates[1];
  const int savedSide = SideToMove;

  // 1. Clear the boards.
  Board = Position{};
  PlyState& state = PlyStates[1];
  state.EpSquare = 0;
  state.Castling = 0;
  SideToMove = White;

  // 2. Placement, side to move, castling and en passant.
  CastlingRequest castling;
  const bool placed = ReadFen(text, castling);

  // 3. The boards and the record from the men (the legality test needs the attack boards).
  DerivePosition(SideToMove);
  if (!placed || !PlacementIsLegal()) {
    Board = savedBoard;
    PlyStates[1] = savedState;
    SideToMove = savedSide;
    WriteLine("Error (illegal position): " + std::string(text));
    return false;
  }
  // 4. Rights the board cannot have go, and with them perhaps the key's en passant part.
  DropImpossibleRights(castling);
  DerivePosition(SideToMove);

  // 5. The game's clock and the first history entry; no move of it can be taken back.
  HalfMoveClock[1] = 0;
  GamePly = 0;
  KeyHistory[0] = state.Key;
  TakeBackCount = TakeBackKept = 0;

  // 6. A set-up position is never played from the book and has all its root moves; tables
  // reload on demand.
  MovesLeft = MovesPerControl;
  UseBook = false;
  ExcludedCount = 0;
  ReleaseTables();
  return true;
}

std::string PositionFen() {
  char letters[64] = {};
  for (int s = 0; s < 64; s++) {
    const int piece = PieceOn(s);
    if (piece != 0) letters[s] = char(PieceLetters[std::abs(piece)] + (piece < 0 ? 'a' - 'A' : 0));
  }
  const PlyState& state = PlyStates[1];
  // The move number: one at the position set up, counting on from the side that moved first.
  const int firstSide = SideToMove ^ (GamePly & 1);
  const int moveNumber = 1 + (GamePly + firstSide) / 2;
  return PlacementText(letters) + (SideToMove == White ? " w " : " b ") +
         (Chess960 ? XFenCastlingText(state.Castling, Board.Men) : CastlingText(state.Castling)) +
         " " + (state.EpSquare != 0 ? std::string(SquareName[state.EpSquare]) : "-") + " " +
         std::to_string(HalfMoveClock[1]) + " " + std::to_string(moveNumber);
}

std::string PlacementText(const char letters[64]) {
  std::string text;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      const char letter = letters[rank * 8 + file];
      if (!letter) {
        empty++;
        continue;
      }
      if (empty) text += char('0' + empty), empty = 0;
      text += letter;
    }
    if (empty) text += char('0' + empty);
    if (rank > 0) text += '/';
  }
  return text;
}

void NewGameKeepingTable() {
  SetupFromFen(StartFen);
  PostFlag = true;
  HalfMoveClock[1] = 0;
  ForceMode = false;
  MovesLeft = MovesPerControl;
  UseBook = BookLoaded && !Chess960;  // the book holds standard games
  GameMoveCount = 1;
  ResignCount = 0;
}

void NewGame() {
  NewGameKeepingTable();
  ClearTT();
}

}  // namespace velmo
