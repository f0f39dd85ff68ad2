// Static exchange evaluation over the attack tables: the capture sequence on the target
// square is built first, with X-ray attackers joining as the pieces in front of them go, and
// then backed up from its end.
#include "search/see.h"

#include <cassert>
#include <cstdlib>

#include "core/attacks.h"
#include "core/init.h"

namespace velmo {

namespace {

// At most 32 men can take part, one balance each.
constexpr int MaxExchange = 32;

// Adds to attackers the slider of either colour that stands behind s on the line from the
// target, direction being the step from the target towards s. Nothing is lifted from the
// board, so the line seen from s with the full occupancy ends at the next man behind it.
inline void AddXrayAttackers(int s, int direction, Bitboard orthogonal, Bitboard diagonal,
                             Bitboard& attackers) {
  switch (direction) {
    case 1:
      attackers |= FileAttacksOf(s) & RayN[s] & orthogonal;
      break;
    case -1:
      attackers |= FileAttacksOf(s) & RayS[s] & orthogonal;
      break;
    case 10:
      attackers |= RankAttacksOf(s) & RayE[s] & orthogonal;
      break;
    case -10:
      attackers |= RankAttacksOf(s) & RayW[s] & orthogonal;
      break;
    case 11:
      attackers |= DiagA1H8AttacksOf(s) & RayNE[s] & diagonal;
      break;
    case -11:
      attackers |= DiagA1H8AttacksOf(s) & RaySW[s] & diagonal;
      break;
    case 9:
      attackers |= DiagA8H1AttacksOf(s) & RaySE[s] & diagonal;
      break;
    case -9:
      attackers |= DiagA8H1AttacksOf(s) & RayNW[s] & diagonal;
      break;
    default:
      break;  // not on a line with the target
  }
}

// Knights and kings have nothing behind them that they could uncover.
inline bool CanUncover(int type) { return type != Knight && type != King; }

}  // namespace

int StaticExchange(int side, Move move) {
  const int from = MoveFrom(move), to = MoveTo(move), promotion = PromotionType(move);
  const Bitboard orthogonal = WhiteRooksQueens() | BlackRooksQueens();
  const Bitboard diagonal = WhiteBishopsQueens() | BlackBishopsQueens();
  Bitboard attackers = AttackersOf(to);

  // The move word names the men on its squares (every move handed here comes from a
  // generator or has passed IsMoveValid): its moving type stands on from, its captured type
  // on to. En passant takes a man from another square, so it wins nothing here. A promoted
  // piece adds its full value now but stands to be lost for its value less the pawn.
  const int movingType = MovingType(move);
  assert(PieceOn(from) == (side == White ? movingType : -movingType));
  assert((move & MoveEnPassant) || std::abs(PieceOn(to)) == CapturedType(move));
  int atStake = promotion ? PieceValue(promotion) - PieceValue(Pawn) : PieceValue(movingType);
  int gain[MaxExchange];
  gain[0] = ((move & MoveEnPassant) ? 0 : PieceValue(CapturedType(move))) +
            (promotion ? PieceValue(promotion) : 0);
  int n = 1;

  attackers &= SquareClear[from];
  if (CanUncover(movingType))
    AddXrayAttackers(from, Direction[to][from], orthogonal, diagonal, attackers);

  int turn = side;
  while (attackers && n < MaxExchange) {
    turn ^= 1;
    const Bitboard* men = Board().Men[turn];
    int type = Pawn;
    while (type <= King && !(men[type] & attackers)) type++;
    if (type > King) break;  // this side has nothing left to recapture with
    const int s = LowestSquare(men[type] & attackers);
    gain[n] = atStake - gain[n - 1];
    n++;
    atStake = PieceValue(type);
    attackers &= SquareClear[s];
    if (CanUncover(type)) AddXrayAttackers(s, Direction[to][s], orthogonal, diagonal, attackers);
  }

  // Each side makes its capture only when that beats stopping before it.
  for (int k = n - 1; k > 0; k--)
    if (gain[k] > -gain[k - 1]) gain[k - 1] = -gain[k];
  return gain[0];
}

}  // namespace velmo
