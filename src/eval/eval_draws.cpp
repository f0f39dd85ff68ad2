// Win-ability: the endgames a side cannot win however it plays (too little mating material,
// the wrong bishop for a rook pawn, a king blockading the pawns, pawns racing a lone rook and
// the known drawn rook endings), which clear WhiteCanWin and BlackCanWin.
#include "eval/eval.h"

#include "core/bitboards.h"
#include "core/init.h"
#include "eval/sides.h"

namespace velmo {

namespace {

using namespace sides;

// The rules name their squares as white sees them; black's are their rank flips.
constexpr int FileA = 0, FileH = 7;

// The men of one side, the king left out.
struct Army {
  int pawns, knights, bishops, minors, rooks, queens, total;
};

Army CountArmy(int side) {
  const Bitboard* men = Board().Men[side];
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

// The race of side's pawn on square pawn, its own king escorting it, against the enemy king
// coming back to stop it while the lone enemy rook must spend a move to get in front.
template <int Side>
bool PawnOutrunsRook(int toMove, int pawn) {
  constexpr int Enemy = 1 - Side;
  const int king = EvalKingSq[Side], enemyKing = EvalKingSq[Enemy];
  if (Distance[king][pawn] > 2) return false;
  const int queening = QueeningSquare<Side>(pawn);
  int moves = Distance[king][queening] + Distance[pawn][queening];
  if (king == queening) moves++;
  // The king standing in front of its pawn must step aside first; on an edge file the rook
  // keeps it boxed in, so the race is not counted as won.
  if (king == pawn + StepForward<Side>) {
    if (FileOf[king] == FileA || FileOf[king] == FileH) return false;
    moves++;
  }
  if (!(Board().Men[Enemy][Rook] & SquareMask[queening])) moves--;
  if (toMove == Side) moves--;
  return moves <= Distance[enemyKing][queening];
}

// Clears the win flag of side where its men cannot win against the enemy's (or the enemy's
// flag where side's pawns hold the enemy rook); toMove is the side to move.
template <int Side>
void SetWinFlagsOf(int toMove, const PlyState& state, const Army& own, const Army& enemy) {
  constexpr int Enemy = 1 - Side;
  const int units = UnitsOf<Side>(state), enemyUnits = UnitsOf<Enemy>(state);
  const Bitboard pawns = Board().Men[Side][Pawn], bishops = Board().Men[Side][Bishop];
  const int king = EvalKingSq[Side], enemyKing = EvalKingSq[Enemy];
  const int cornerA = Flip<Side>(A8), cornerH = Flip<Side>(H8);  // the queening corners
  bool& canWin = CanWin[Side];

  // Not enough to mate.
  if (own.pawns == 0 && CannotMate(own, enemy)) canWin = false;

  // A bishop that does not control the queening corner of its rook pawns, the defending
  // king in that corner.
  if (units == 3 && own.bishops == 1 && enemyUnits == 0) {
    const Bitboard wrongForA = Side == White ? DarkSquares : LightSquares;
    const Bitboard wrongForH = Side == White ? LightSquares : DarkSquares;
    if (AllOnFile(pawns, FileA) && (bishops & wrongForA) && Distance[enemyKing][cornerA] <= 1)
      canWin = false;
    if (AllOnFile(pawns, FileH) && (bishops & wrongForH) && Distance[enemyKing][cornerH] <= 1)
      canWin = false;
  }

  // Rook pawns in a pawn ending with the defending king in the corner.
  if (units == 0 && enemyUnits == 0) {
    if ((AllOnFile(pawns, FileA) && Distance[enemyKing][cornerA] <= 1) ||
        (AllOnFile(pawns, FileH) && Distance[enemyKing][cornerH] <= 1))
      canWin = false;
  }

  // The defending king in front of pawns that all stand on one file, and no bishop to drive
  // it off.
  if (units <= 3 && own.knights == 0 && pawns && enemyUnits > 0) {
    // The lowest square for both colours: white's rearmost pawn, black's most advanced.
    const int pawn = LowestSquare(pawns);
    if (AllOnFile(pawns, FileOf[pawn]) && FileOf[enemyKing] == FileOf[pawn] &&
        Ahead<Side>(enemyKing, pawn) && NoBishopOfColour(bishops, enemyKing))
      canWin = false;
  }

  // Knight and pawn against pieces, the defending king in front of the pawn.
  if (units == 3 && own.bishops == 0 && own.pawns == 1 && enemyUnits > 0) {
    const int pawn = LowestSquare(pawns);
    if (FileOf[enemyKing] == FileOf[pawn] && Ahead<Side>(enemyKing, pawn) &&
        RankNumberOf<Side>(pawn) < 7)
      canWin = false;
  }

  // Knight and a rook pawn on the seventh against a bare king in the corner: the knight
  // cannot both guard the pawn and drive the king out without stalemate.
  if (units == 3 && own.bishops == 0 && own.pawns == 1 && enemy.total == 0) {
    if ((pawns & SquareMask[Flip<Side>(A7)] && Distance[enemyKing][cornerA] <= 1) ||
        (pawns & SquareMask[Flip<Side>(H7)] && Distance[enemyKing][cornerH] <= 1))
      canWin = false;
  }

  // One or two pawns racing a lone rook. Each pawn races alone; when both get through, the
  // rook can at best give itself up for one of them.
  if (enemyUnits == 5 && enemy.total == 1 && units == 0 && (own.pawns == 1 || own.pawns == 2)) {
    const int holding = PawnOutrunsRook<Side>(toMove, LowestSquare(pawns)) +
                        (own.pawns == 2 && PawnOutrunsRook<Side>(toMove, HighestSquare(pawns)));
    if (holding > 0) CanWin[Enemy] = false;
    if (holding == 2) EvalScore = 0;
  }

  // Rook and pawn against rook: the defending king on the queening square with its rook on
  // the long side, the king in front of the pawn, or the pawn on the seventh with its own rook
  // in front of it, the enemy rook behind it, the defending king on the far wing and the
  // attacking king too far away to shelter from the checks.
  if (own.total == 2 && own.rooks == 1 && own.pawns == 1 && enemy.total == 1 && enemy.rooks == 1) {
    const int pawn = LowestSquare(pawns);
    const int file = FileNumber[pawn];
    const int queening = QueeningSquare<Side>(pawn);
    const int rook = LowestSquare(Board().Men[Enemy][Rook]);
    if (enemyKing == queening) {
      if ((file <= 4 && FileNumber[rook] - 2 > file) || (file >= 5 && FileNumber[rook] + 2 < file))
        canWin = false;
    } else if (FileOf[enemyKing] == FileOf[pawn] && Ahead<Side>(enemyKing, pawn)) {
      canWin = false;
    } else if (RankNumberOf<Side>(pawn) == 7 && (Board().Men[Side][Rook] & SquareMask[queening]) &&
               FileOf[rook] == FileOf[pawn] &&
               (file <= 4 ? enemyKing == Flip<Side>(G7) || enemyKing == Flip<Side>(H7)
                          : enemyKing == Flip<Side>(A7) || enemyKing == Flip<Side>(B7))) {
      // Checks from a rook far behind the pawn are the harder to escape: the king must be nearer.
      const int reach = RankNumberOf<Side>(rook) <= 3 ? 1 : 2;
      if (Distance[king][pawn] > reach) canWin = false;
    }
  }
}

}  // namespace

bool PawnHoldsRook(int colour, int side) {
  const Bitboard pawns = Board().Men[colour][Pawn];
  if (!pawns) return false;
  const int pawn = LowestSquare(pawns);  // the lowest square for both colours
  return colour == White ? PawnOutrunsRook<White>(side, pawn) : PawnOutrunsRook<Black>(side, pawn);
}

void SetWinFlags(int side, int ply) {
  const PlyState& state = PlyStates()[ply];
  const Army white = CountArmy(White);
  const Army black = CountArmy(Black);
  SetWinFlagsOf<White>(side, state, white, black);
  SetWinFlagsOf<Black>(side, state, black, white);
}

}  // namespace velmo
