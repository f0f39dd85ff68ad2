// Win-ability: the endgames a side cannot win however it plays (too little mating material,
// the wrong bishop for a rook pawn, a king blockading the pawns, pawns racing a lone rook and
// the known drawn rook endings), which clear WhiteCanWin and BlackCanWin.
#include "eval/eval.h"

#include "core/bitboards.h"
#include "core/init.h"

namespace velmo {

namespace {

constexpr int A1 = 0, H1 = 7, A2 = 8, B2 = 9, G2 = 14, H2 = 15;
constexpr int A7 = 48, B7 = 49, G7 = 54, H7 = 55, A8 = 56, H8 = 63;
constexpr int FileA = 0, FileH = 7;

// The men of one side, the king left out.
struct Army {
  int pawns, knights, bishops, minors, rooks, queens, total;
};

Army CountArmy(int side) {
  const Bitboard* men = Board.Men[side];
  Army army;
  army.pawns = PopCount(men[Pawn]);
  army.knights = PopCount(men[Knight]);
  army.bishops = PopCount(men[Bishop]);
  army.minors = army.knights + army.bishops;
  army.rooks = PopCount(men[Rook]);
  army.queens = PopCount(men[Queen]);
  army.total = army.pawns + army.minors + army.rooks + army.queens;
  return army;
}

// A side without pawns whose pieces cannot force mate against what the enemy keeps.
bool CannotMate(const Army& own, const Army& enemy) {
  if (own.total == 0) return true;
  if (own.total == 1) {
    if (own.queens)
      return enemy.queens > 0 || enemy.rooks > 1 || (enemy.rooks == 1 && enemy.minors > 0) ||
             enemy.minors > 2;
    if (own.rooks) return enemy.queens > 0 || enemy.rooks > 0 || enemy.minors > 0;
    return true;  // a lone minor piece never mates
  }
  if (own.total != 2) return false;
  if (own.queens == 1 && own.minors == 1) return enemy.queens > 0 || enemy.rooks > 1;
  if (own.rooks == 2)
    return enemy.queens > 0 || enemy.rooks > 1 || (enemy.rooks == 1 && enemy.minors > 0) ||
           enemy.minors > 2;
  if (own.rooks == 1 && own.minors == 1)
    return enemy.queens > 0 || enemy.rooks > 0 || enemy.minors > 1;
  if (own.bishops == 2)
    return enemy.queens > 0 || enemy.rooks > 0 || enemy.bishops > 0 || enemy.minors > 1;
  // Two knights mate only when the enemy's pawns keep it from being stalemated.
  if (own.knights == 2) return enemy.total == 0 || enemy.pawns < enemy.total;
  if (own.knights == 1 && own.bishops == 1)
    return enemy.queens > 0 || enemy.rooks > 0 || enemy.minors > 0;
  return false;  // queen and rook, two queens
}

// At least one pawn, and every one of them on the file.
bool AllOnFile(Bitboard pawns, int file) { return pawns && !(pawns & ~FileMask[file]); }

// No bishop of the side can ever check the king on its square's colour.
bool NoBishopOfColour(Bitboard bishops, int king) {
  const Bitboard colour = (DarkSquares & SquareMask[king]) ? DarkSquares : LightSquares;
  return !(bishops & colour);
}

// The race of a pawn of colour on square pawn, its own king escorting it, against the enemy
// king coming back to stop it while the lone enemy rook must spend a move to get in front.
bool PawnOutrunsRook(int colour, int side, int pawn) {
  const int king = colour == White ? EvalWhiteKingSq : EvalBlackKingSq;
  const int enemyKing = colour == White ? EvalBlackKingSq : EvalWhiteKingSq;
  const Bitboard enemyRook = colour == White ? BlackRooks : WhiteRooks;
  if (Distance[king][pawn] > 2) return false;
  const int queening = colour == White ? A8 + FileOf[pawn] : FileOf[pawn];
  int moves = Distance[king][queening] + Distance[pawn][queening];
  if (king == queening) moves++;
  // The king standing in front of its pawn must step aside first; on an edge file the rook
  // keeps it boxed in, so the race is not counted as won.
  if (king == (colour == White ? pawn + 8 : pawn - 8)) {
    if (FileOf[king] == FileA || FileOf[king] == FileH) return false;
    moves++;
  }
  if (!(enemyRook & SquareMask[queening])) moves--;
  if (side == colour) moves--;
  return moves <= Distance[enemyKing][queening];
}

}  // namespace

bool PawnHoldsRook(int colour, int side) {
  const Bitboard pawns = Board.Men[colour][Pawn];
  return pawns && PawnOutrunsRook(colour, side, LowestSquare(pawns));
}

void SetWinFlags(int side, int ply) {
  const PlyState& state = PlyStates[ply];
  const Army white = CountArmy(White);
  const Army black = CountArmy(Black);
  const int whiteKing = EvalWhiteKingSq;
  const int blackKing = EvalBlackKingSq;

  // Not enough to mate.
  if (white.pawns == 0 && CannotMate(white, black)) WhiteCanWin = false;
  if (black.pawns == 0 && CannotMate(black, white)) BlackCanWin = false;

  // A bishop that does not control the queening corner of its rook pawns, the defending
  // king in that corner.
  if (state.WhiteUnits == 3 && white.bishops == 1 && state.BlackUnits == 0) {
    if (AllOnFile(WhitePawns, FileA) && (WhiteBishops & DarkSquares) &&
        Distance[blackKing][A8] <= 1)
      WhiteCanWin = false;
    if (AllOnFile(WhitePawns, FileH) && (WhiteBishops & LightSquares) &&
        Distance[blackKing][H8] <= 1)
      WhiteCanWin = false;
  }
  if (state.BlackUnits == 3 && black.bishops == 1 && state.WhiteUnits == 0) {
    if (AllOnFile(BlackPawns, FileA) && (BlackBishops & LightSquares) &&
        Distance[whiteKing][A1] <= 1)
      BlackCanWin = false;
    if (AllOnFile(BlackPawns, FileH) && (BlackBishops & DarkSquares) &&
        Distance[whiteKing][H1] <= 1)
      BlackCanWin = false;
  }

  // Rook pawns in a pawn ending with the defending king in the corner.
  if (state.WhiteUnits == 0 && state.BlackUnits == 0) {
    if ((AllOnFile(WhitePawns, FileA) && Distance[blackKing][A8] <= 1) ||
        (AllOnFile(WhitePawns, FileH) && Distance[blackKing][H8] <= 1))
      WhiteCanWin = false;
    if ((AllOnFile(BlackPawns, FileA) && Distance[whiteKing][A1] <= 1) ||
        (AllOnFile(BlackPawns, FileH) && Distance[whiteKing][H1] <= 1))
      BlackCanWin = false;
  }

  // The defending king in front of pawns that all stand on one file, and no bishop to drive
  // it off.
  if (state.WhiteUnits <= 3 && white.knights == 0 && WhitePawns && state.BlackUnits > 0) {
    const int pawn = LowestSquare(WhitePawns);
    if (AllOnFile(WhitePawns, FileOf[pawn]) && FileOf[blackKing] == FileOf[pawn] &&
        blackKing > pawn && NoBishopOfColour(WhiteBishops, blackKing))
      WhiteCanWin = false;
  }
  if (state.BlackUnits <= 3 && black.knights == 0 && BlackPawns && state.WhiteUnits > 0) {
    const int pawn = LowestSquare(BlackPawns);  // the most advanced
    if (AllOnFile(BlackPawns, FileOf[pawn]) && FileOf[whiteKing] == FileOf[pawn] &&
        whiteKing < pawn && NoBishopOfColour(BlackBishops, whiteKing))
      BlackCanWin = false;
  }

  // Knight and pawn against pieces, the defending king in front of the pawn.
  if (state.WhiteUnits == 3 && white.bishops == 0 && white.pawns == 1 && state.BlackUnits > 0) {
    const int pawn = LowestSquare(WhitePawns);
    if (FileOf[blackKing] == FileOf[pawn] && blackKing > pawn && RankOf[pawn] < 6)
      WhiteCanWin = false;
  }
  if (state.BlackUnits == 3 && black.bishops == 0 && black.pawns == 1 && state.WhiteUnits > 0) {
    const int pawn = LowestSquare(BlackPawns);
    if (FileOf[whiteKing] == FileOf[pawn] && whiteKing < pawn && RankOf[pawn] > 1)
      BlackCanWin = false;
  }

  // Knight and a rook pawn on the seventh against a bare king in the corner: the knight
  // cannot both guard the pawn and drive the king out without stalemate.
  if (state.WhiteUnits == 3 && white.bishops == 0 && white.pawns == 1 && black.total == 0) {
    if ((WhitePawns & SquareMask[A7] && Distance[blackKing][A8] <= 1) ||
        (WhitePawns & SquareMask[H7] && Distance[blackKing][H8] <= 1))
      WhiteCanWin = false;
  }
  if (state.BlackUnits == 3 && black.bishops == 0 && black.pawns == 1 && white.total == 0) {
    if ((BlackPawns & SquareMask[A2] && Distance[whiteKing][A1] <= 1) ||
        (BlackPawns & SquareMask[H2] && Distance[whiteKing][H1] <= 1))
      BlackCanWin = false;
  }

  // One or two pawns racing a lone rook. Each pawn races alone; when both get through, the
  // rook can at best give itself up for one of them.
  if (state.BlackUnits == 5 && black.total == 1 && state.WhiteUnits == 0 &&
      (white.pawns == 1 || white.pawns == 2)) {
    const int holding =
        PawnOutrunsRook(White, side, LowestSquare(WhitePawns)) +
        (white.pawns == 2 && PawnOutrunsRook(White, side, HighestSquare(WhitePawns)));
    if (holding > 0) BlackCanWin = false;
    if (holding == 2) EvalScore = 0;
  }
  if (state.WhiteUnits == 5 && white.total == 1 && state.BlackUnits == 0 &&
      (black.pawns == 1 || black.pawns == 2)) {
    const int holding =
        PawnOutrunsRook(Black, side, LowestSquare(BlackPawns)) +
        (black.pawns == 2 && PawnOutrunsRook(Black, side, HighestSquare(BlackPawns)));
    if (holding > 0) WhiteCanWin = false;
    if (holding == 2) EvalScore = 0;
  }

  // Rook and pawn against rook: the defending king on the queening square with its rook on
  // the long side, the king in front of the pawn, or the pawn on the seventh with its own rook
  // in front of it, the enemy rook behind it, the defending king on the far wing and the
  // attacking king too far away to shelter from the checks.
  if (white.total == 2 && white.rooks == 1 && white.pawns == 1 && black.total == 1 &&
      black.rooks == 1) {
    const int pawn = LowestSquare(WhitePawns);
    const int file = FileNumber[pawn];
    const int queening = A8 + FileOf[pawn];
    const int rook = LowestSquare(BlackRooks);
    if (blackKing == queening) {
      if ((file <= 4 && FileNumber[rook] - 2 > file) || (file >= 5 && FileNumber[rook] + 2 < file))
        WhiteCanWin = false;
    } else if (FileOf[blackKing] == FileOf[pawn] && blackKing > pawn) {
      WhiteCanWin = false;
    } else if (RankOf[pawn] == 6 && (WhiteRooks & SquareMask[queening]) &&
               FileOf[rook] == FileOf[pawn] &&
               (file <= 4 ? blackKing == G7 || blackKing == H7
                          : blackKing == A7 || blackKing == B7)) {
      // Checks from a rook far behind the pawn are the harder to escape: the king must be nearer.
      const int reach = RankOf[rook] <= 2 ? 1 : 2;
      if (Distance[whiteKing][pawn] > reach) WhiteCanWin = false;
    }
  }
  if (black.total == 2 && black.rooks == 1 && black.pawns == 1 && white.total == 1 &&
      white.rooks == 1) {
    const int pawn = LowestSquare(BlackPawns);
    const int file = FileNumber[pawn];
    const int queening = FileOf[pawn];
    const int rook = LowestSquare(WhiteRooks);
    if (whiteKing == queening) {
      if ((file <= 4 && FileNumber[rook] - 2 > file) || (file >= 5 && FileNumber[rook] + 2 < file))
        BlackCanWin = false;
    } else if (FileOf[whiteKing] == FileOf[pawn] && whiteKing < pawn) {
      BlackCanWin = false;
    } else if (RankOf[pawn] == 1 && (BlackRooks & SquareMask[queening]) &&
               FileOf[rook] == FileOf[pawn] &&
               (file <= 4 ? whiteKing == G2 || whiteKing == H2
                          : whiteKing == A2 || whiteKing == B2)) {
      const int reach = RankOf[rook] >= 5 ? 1 : 2;  // the mirror: ranks 6 to 8 are far
      if (Distance[blackKing][pawn] > reach) BlackCanWin = false;
    }
  }
}

}  // namespace velmo
