// The lenient FEN reader with its refusal of broken placements, and NewGame.
#include "core/fen.h"

#include <charconv>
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
bool FenNamedRookFiles = false;

namespace {

// The type of a FEN piece letter and its colour (upper case white), 0 for any other character.
int PieceFromLetter(char c, int& side) {
  if (const int type = PieceTypeOfLetter(c)) return side = White, type;
  if (c >= 'a' && c <= 'z')
    if (const int type = PieceTypeOfLetter(char(c - 'a' + 'A'))) return side = Black, type;
  return 0;
}

// The counters of a FEN: the half-move clock and the move number, as read (a missing or
// unreadable one keeps its start value).
struct FenCounters {
  int32_t HalfMoves = 0;
  int MoveNumber = 1;
};

// The largest counter read: the clock and the move number then count on for a long game
// without reaching the end of an int.
constexpr long long LargestCounter = 1 << 30;

// A counter's word: a plain decimal number of 0..LargestCounter, or -1.
long long CounterOf(std::string_view word) {
  long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value < 0 ||
      value > LargestCounter)
    return -1;
  return value;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a word can be a FEN's castling field: "-", or castling letters (KQkq and rooks'
// files) only.
bool IsCastlingField(std::string_view word) {
  if (word == "-") return true;
  CastlingRequest ignored;
  for (const char c : word)
    if (!ReadCastlingLetter(c, ignored)) return false;
  return !word.empty();
}

// Placement scan, side letter, then the fields after it in their order: castling, en passant
// square, half-move clock and move number. Fills the piece boards, the side to move, the
// castlings asked for, the en passant and king fields of record 1 and the counters. Returns
// false when a piece lands off the board or on an occupied square.
bool ReadFen(std::string_view s, CastlingRequest& castling, FenCounters& counters) {
  PlyState& state = PlyStates()[1];
  const auto at = [&](size_t i) { return i < s.size() ? s[i] : '\0'; };
  bool placed = true;
  Bitboard occupied = 0;
  // The first character the placement scan has not read.
  size_t next = 0;
  if (!s.empty()) {
    int r = 8, q = 56;
    for (size_t i = 0;; i++) {
      next = i;
      if (r == 0 || i >= s.size()) break;
      const char c = s[i];
      int side = White;
      next = i + 1;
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
          Board().Men[side][type] |= SquareMask[q];
          occupied |= SquareMask[q];
          if (type == King) (side == White ? state.WhiteKingSq : state.BlackKingSq) = q;
        }
        q++;
        if (q == 8 && r == 1) break;
      }
    }
  }

  // The side letter among the three characters after the placement (w before b); without
  // one, white moves and nothing more is read. The placement's own last letter is never it:
  // a black bishop on h1 is no side letter.
  size_t sideAt = std::string_view::npos;
  for (char letter : {'w', 'b'}) {
    for (size_t k = next; k < next + 3 && sideAt == std::string_view::npos; k++)
      if (at(k) == letter) sideAt = k;
    if (sideAt != std::string_view::npos) break;
  }
  if (sideAt == std::string_view::npos) return placed;
  SideToMove = s[sideAt] == 'w' ? White : Black;

  // The words after the side letter, in their order; a field that is missing leaves its
  // place to the next one (a castling field that is no castling field is taken for the en
  // passant square, and so on).
  std::string_view words[4];
  int count = 0;
  for (size_t k = sideAt + 1; k < s.size() && count < 4;) {
    while (k < s.size() && IsBlank(s[k])) k++;
    const size_t start = k;
    while (k < s.size() && !IsBlank(s[k])) k++;
    if (k > start) words[count++] = s.substr(start, k - start);
  }
  int field = 0;
  if (field < count && IsCastlingField(words[field])) {
    for (const char c : words[field]) ReadCastlingLetter(c, castling);
    field++;
  }
  if (field < count && CounterOf(words[field]) < 0) {
    const int square = SquareFromName(words[field]);
    if (square != NoSquare) state.EpSquare = square;
    field++;
  }
  if (field < count) {
    const long long clock = CounterOf(words[field++]);
    if (clock >= 0) counters.HalfMoves = static_cast<int32_t>(clock);
  }
  if (field < count) {
    const long long number = CounterOf(words[field]);
    if (number >= 1) counters.MoveNumber = static_cast<int>(number);
  }
  return placed;
}

bool PlacementIsLegal() {
  if (PopCount(WhiteKing()) != 1 || PopCount(BlackKing()) != 1) return false;
  if ((WhitePawns() | BlackPawns()) & (RankMask[0] | RankMask[7])) return false;
  if (PopCount(WhitePieces()) > 16 || PopCount(BlackPieces()) > 16) return false;
  const PlyState& state = PlyStates()[1];
  return SideToMove == White ? !AttackedByWhite(state.BlackKingSq)
                             : !AttackedByBlack(state.WhiteKingSq);
}

// The castlings asked for set the game's rules, and those whose king or rook is not at home
// go, as does an en passant square no pawn can just have passed: either would make the
// generators build moves that do not fit the board.
void DropImpossibleRights(const CastlingRequest& castling) {
  PlyState& state = PlyStates()[1];
  state.Castling = SetCastlingRules(castling, Board().Men);

  const int ep = state.EpSquare;
  if (ep == 0) return;
  const int forward = StepForwardOf(SideToMove);
  const int pawnSquare = ep - forward, startSquare = ep + forward;
  const Bitboard enemyPawns = Board().Men[1 - SideToMove][Pawn];
  if (RankOf[ep] != OwnRank(SideToMove, Rank6) || !(enemyPawns & SquareMask[pawnSquare]) ||
      (AllPieces() & (SquareMask[ep] | SquareMask[startSquare])))
    state.EpSquare = 0;
}

}  // namespace

void DerivePosition(int side) {
  for (int colour = White; colour <= Black; colour++) {
    Bitboard* men = Board().Men[colour];
    men[0] = men[Pawn] | men[Knight] | men[Bishop] | men[Rook] | men[Queen] | men[King];
    Board().RooksQueens[colour] = men[Rook] | men[Queen];
    Board().BishopsQueens[colour] = men[Bishop] | men[Queen];
  }
  AllPieces() = WhitePieces() | BlackPieces();
  RotatedFiles() = RotatedA1H8() = RotatedA8H1() = 0;
  for (Bitboard b = AllPieces(); b; b = PopLowest(b)) {
    const int s = LowestSquare(b);
    RotatedFiles() |= RotMaskFiles[s];
    RotatedA1H8() |= RotMaskA1H8[s];
    RotatedA8H1() |= RotMaskA8H1[s];
  }

  PlyState& state = PlyStates()[1];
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
  const Position savedBoard = Board();
  const PlyState savedState = PlyStates()[1];
  const int savedSide = SideToMove;

  // 1. Clear the boards.
  Board() = Position{};
  PlyState& state = PlyStates()[1];
  state.EpSquare = 0;
  state.Castling = 0;
  SideToMove = White;

  // 2. Placement, side to move, castling and en passant.
  CastlingRequest castling;
  FenCounters counters;
  const bool placed = ReadFen(text, castling, counters);
  FenNamedRookFiles = false;
  for (const auto& files : castling.RookFile)
    for (const bool named : files) FenNamedRookFiles = FenNamedRookFiles || named;

  // 3. The boards and the record from the men (the legality test needs the attack boards).
  DerivePosition(SideToMove);
  if (!placed || !PlacementIsLegal()) {
    Board() = savedBoard;
    PlyStates()[1] = savedState;
    SideToMove = savedSide;
    WriteLine("Error (illegal position): " + std::string(text));
    return false;
  }
  // 4. Rights the board cannot have go, and with them perhaps the key's en passant part.
  DropImpossibleRights(castling);
  DerivePosition(SideToMove);

  // 5. The game's clock and move number as the text gives them, and the first history entry
  // (the keys before it are not known); no move of it can be taken back.
  HalfMoveClock()[1] = counters.HalfMoves;
  FirstMoveNumber = counters.MoveNumber;
  GamePly = 0;
  KeyHistory()[0] = state.Key;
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
  const PlyState& state = PlyStates()[1];
  // The move number: the set-up position's, counting on from the side that moved first.
  const int firstSide = SideToMove ^ (GamePly & 1);
  const int moveNumber = FirstMoveNumber + (GamePly + firstSide) / 2;
  return PlacementText(letters) + (SideToMove == White ? " w " : " b ") +
         (Chess960 ? XFenCastlingText(state.Castling, Board().Men) : CastlingText(state.Castling)) +
         " " + (state.EpSquare != 0 ? std::string(SquareName[state.EpSquare]) : "-") + " " +
         std::to_string(HalfMoveClock()[1]) + " " + std::to_string(moveNumber);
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
  HalfMoveClock()[1] = 0;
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
