// King safety: the phase decision and the king zones, the pawn shelter and storm of each
// file, the shelter of a king with its tucked-away corners and castling credit, the endgame
// king tables by the wings of the pawns, the shut-in rook, the boxed-in king and the score
// of the pieces bearing on a king zone, and the shelter cache against the board.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>

#include "core/bitboards.h"
#include "core/hash.h"
#include "core/init.h"
#include "eval/eval.h"
#include "eval/safety.h"
#include "helpers.h"

namespace velmo {
namespace {

using test::Place;

// A FEN from a list of men such as "Kg1 Pf2 ke8 qd8" (upper case white), white to move.
std::string Fen(const std::string& men, const std::string& castling = "-") {
  char board[64] = {};
  std::istringstream in(men);
  std::string man;
  while (in >> man) board[test::Sq(man.substr(1).c_str())] = man[0];
  return PlacementText(board) + " w " + castling + " -";
}

// Sets up the men and the evaluation state the king terms read, with EvalScore at 0 so that
// it ends up holding the king terms alone.
void Prepare(const std::string& men, const std::string& castling = "-") {
  Place(Fen(men, castling));
  EvalScore = 0;
  EvalWhiteKingSq = PlyStates()[1].WhiteKingSq;
  EvalBlackKingSq = PlyStates()[1].BlackKingSq;
  AllPawns = WhitePawns() | BlackPawns();
}

// The unit counts are set on the record, so the thresholds are met exactly; a queen needs 13
// units, a side without one 16, and both sides must qualify.
TEST(KingSafety, PhaseAndKingZones) {
  struct Case {
    const char* men;
    int whiteUnits, blackUnits;
    bool endgame;
  };
  const Case cases[] = {
      {"Ke1 Qd1 ke8 qd8", 13, 13, false}, {"Ke1 Qd1 ke8 qd8", 12, 13, true},
      {"Ke1 Qd1 ke8 qd8", 13, 12, true},  {"Ke1 ke8", 16, 16, false},
      {"Ke1 ke8", 15, 15, true},          {"Ke1 ke8", 16, 15, true},
      {"Ke1 ke8", 15, 16, true},          {"Ke1 Qd1 ke8", 13, 16, false},
      {"Ke1 Qd1 ke8", 13, 15, true},      {"Ke1 ke8 qd8", 15, 13, true},
  };
  for (const Case& c : cases) {
    Prepare(c.men);
    PlyStates()[1].WhiteUnits = c.whiteUnits;
    PlyStates()[1].BlackUnits = c.blackUnits;
    WhiteKingZone = BlackKingZone = ~Bitboard(0);
    EvaluateKingSafety(1);
    EXPECT_EQ(EndgamePhase, c.endgame) << c.men << " " << c.whiteUnits << "/" << c.blackUnits;
    EXPECT_EQ(WhiteKingZone, c.endgame ? 0 : test::Squares("d1 e1 f1 d2 e2 f2")) << c.men;
    EXPECT_EQ(BlackKingZone, c.endgame ? 0 : test::Squares("d7 e7 f7 d8 e8 f8")) << c.men;
  }
  // Real armies: queen and rook (14 units) keep the middlegame, two rooks and two minor pieces
  // (16) too, queen and knight (12) do not.
  Prepare("Ke1 Qd1 Ra1 ke8 qd8 ra8");
  EvaluateKingSafety(1);
  EXPECT_FALSE(EndgamePhase);
  Prepare("Ke1 Ra1 Rh1 Nb1 Bc1 ke8 ra8 rh8 nb8 bc8");
  EvaluateKingSafety(1);
  EXPECT_FALSE(EndgamePhase);
  Prepare("Ke1 Qd1 Nb1 ke8 qd8 ra8");
  EvaluateKingSafety(1);
  EXPECT_TRUE(EndgamePhase);
}

TEST(KingSafety, FileShelterOfOwnAndStormingPawns) {
  struct Case {
    const char* men;
    int colour, file, penalty;
  };
  const Case cases[] = {
      // White, the e-file: 36 - (8 - rank)^2 for the lowest white pawn, 36 with none.
      {"Ka1 kh8 Pe2", White, 5, 0},
      {"Ka1 kh8 Pe3", White, 5, 11},
      {"Ka1 kh8 Pe4", White, 5, 20},
      {"Ka1 kh8 Pe5", White, 5, 27},
      {"Ka1 kh8 Pe6", White, 5, 32},
      {"Ka1 kh8 Pe7", White, 5, 35},
      {"Ka1 kh8 Pd2 Pf2", White, 5, 36},  // the files beside do not shield this one
      {"Ka1 kh8 Pe5 Pe2", White, 5, 0},   // the lowest of doubled pawns
      // The most advanced black pawn storms: rank 3 35, rank 4 21, rank 5 7, else nothing.
      {"Ka1 kh8 pe3", White, 5, 36 + 35},
      {"Ka1 kh8 Pe2 pe4", White, 5, 21},
      {"Ka1 kh8 Pe2 pe5", White, 5, 7},
      {"Ka1 kh8 Pe2 pe6", White, 5, 0},
      {"Ka1 kh8 Pe3 pe2", White, 5, 11},  // a black pawn past the shield is no storm
      {"Ka1 kh8 Pe2 pe6 pe3", White, 5, 35},
      {"Ka1 kh8 pa3", White, 1, 36 + 35},
      {"Ka1 kh8 Ph4 ph5", White, 8, 20 + 7},
      // Black, the d-file: the highest black pawn, 36 - (rank - 1)^2.
      {"Ka1 kh8 pd7", Black, 4, 0},
      {"Ka1 kh8 pd6", Black, 4, 11},
      {"Ka1 kh8 pd2", Black, 4, 35},
      {"Ka1 kh8", Black, 4, 36},
      {"Ka1 kh8 pd4 pd7", Black, 4, 0},
      // White pawns storm from rank 6 35, rank 5 21, rank 4 7.
      {"Ka1 kh8 pd7 Pd6", Black, 4, 35},
      {"Ka1 kh8 pd7 Pd5", Black, 4, 21},
      {"Ka1 kh8 pd7 Pd4", Black, 4, 7},
      {"Ka1 kh8 pd7 Pd3", Black, 4, 0},
      {"Ka1 kh8 pd7 Pd3 Pd6", Black, 4, 35},
      {"Ka1 kh8 Pd6", Black, 4, 36 + 35},
      {"Ka1 kh8 pd6 Pd7", Black, 4, 11},
  };
  for (const Case& c : cases) {
    Prepare(c.men);
    EXPECT_EQ(FileShelter(c.colour, c.file), c.penalty)
        << c.men << " colour " << c.colour << " file " << c.file;
  }
}

TEST(KingSafety, ShelterOfEachKing) {
  struct Case {
    const char* men;
    const char* castling;
    int colour, penalty;
  };
  const Case cases[] = {
      // Tucked away in a corner: no file terms, and the table holds 0 there.
      {"Kg1 Pf2 Pg2 Ph2 ke8 qd8", "-", White, 0},
      {"Kg1 Pg2 Ph3 ke8 qd8", "-", White, 0},
      {"Kh1 Ph2 Ph3 ke8 qd8", "-", White, 0},
      {"Kb1 Pa2 Pb2 ke8 qd8", "-", White, 0},
      {"Ka1 Pb2 Pa3 ke8 qd8", "-", White, 0},
      // The fianchetto counts with a bishop of the long diagonal's colour anywhere.
      {"Kg1 Pf2 Pg3 Ph2 Ba6 ke8 qd8", "-", White, 0},
      {"Kb1 Pa2 Pb3 Pc2 Bh8 ke8 qd8", "-", White, 0},
      // With the wrong bishop: 2 x FileShelter(g) = 2 x 11, f and h 0.
      {"Kg1 Pf2 Pg3 Ph2 Bf4 ke8 qd8", "-", White, 22},
      {"Kb1 Pa2 Pb3 Pc2 Ba6 ke8 qd8", "-", White, 22},
      // h1 behind g3 and h3: 2 x 11 (h) + 11 (g). b1 without the a-pawn: 36 for the a-file.
      {"Kh1 Pg3 Ph3 ke8 qd8", "-", White, 33},
      {"Kb1 Pb2 Pc2 ke8 qd8", "-", White, 36},
      // f1: 10 from the table, the storming g3 pawn 35 on the g-file.
      {"Kf1 Pe2 Pf2 Pg2 Ph2 pg3 ke8 qd8", "-", White, 10 + 35},
      // e1 with intact pawns: 20, halved against the 0 of either castled wing, halved again
      // without the black queen; without castling rights no credit.
      {"Ke1 Ra1 Rh1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 Pg2 Ph2 ke8 qd8", "KQ", White, 10},
      {"Ke1 Ra1 Rh1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 Pg2 Ph2 ke8", "KQ", White, 5},
      {"Ke1 Ra1 Rh1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 Pg2 Ph2 ke8 qd8", "-", White, 20},
      {"Ke1 Ra1 Rh1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 Pg2 Ph2 ke8", "-", White, 10},
      // Each right credits its own wing only: without g- and h-pawns the short castle offers
      // 2 x 36 + 0 + 36, worse than staying; the long one 0.
      {"Ke1 Ra1 Rh1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 ke8 qd8", "K", White, 20},
      {"Ke1 Ra1 Rh1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 ke8 qd8", "Q", White, 10},
      // Truncation: 20 + 2 x 11 for e3 = 42, (42 + 0) / 2 = 21, 21 / 2 = 10 without the queen.
      {"Ke1 Ra1 Rh1 Pa2 Pb2 Pc2 Pd2 Pe3 Pf2 Pg2 Ph2 ke8 qd8", "KQ", White, 21},
      {"Ke1 Ra1 Rh1 Pa2 Pb2 Pc2 Pd2 Pe3 Pf2 Pg2 Ph2 ke8", "KQ", White, 10},
      // A king in the open: 40 from the table and three files without pawns.
      {"Ke4 ke8 qd8", "-", White, 40 + 4 * 36},
      // Black, the mirror.
      {"Kg1 Qd1 kg8 pf7 pg7 ph7", "-", Black, 0},
      {"Kg1 Qd1 kh8 ph7 ph6", "-", Black, 0},
      {"Kg1 Qd1 kb8 pa7 pb7", "-", Black, 0},
      {"Kg1 Qd1 kg8 pf7 pg6 ph7 bd6", "-", Black, 0},
      {"Kg1 Qd1 kg8 pf7 pg6 ph7 bd5", "-", Black, 22},
      {"Kg1 Qd1 kg8 pf7 pg7", "-", Black, 36},
      {"Kg1 Qd1 kb8 pa7 pb6 pc7 bd5", "-", Black, 0},
      {"Kg1 Qd1 kb8 pa7 pb6 pc7 bd6", "-", Black, 22},
      {"Kg1 Qd1 kf8 pe7 pf7 pg7 ph7 Pg6", "-", Black, 10 + 35},
      {"Kg1 Qd1 ke8 ra8 rh8 pa7 pb7 pc7 pd7 pe7 pf7 pg7 ph7", "kq", Black, 10},
      {"Kg1 ke8 ra8 rh8 pa7 pb7 pc7 pd7 pe7 pf7 pg7 ph7", "kq", Black, 5},
      {"Kg1 Qd1 ke8 ra8 rh8 pd7 pe7 pf7 pg7 ph7", "k", Black, 10},
      {"Kg1 Qd1 ke8 ra8 rh8 pd7 pe7 pf7 pg7 ph7", "q", Black, 20},
      // White's rights are no credit for black.
      {"Ke1 Ra1 Rh1 Qd1 ke8 ra8 rh8 pa7 pb7 pc7 pd7 pe7 pf7 pg7 ph7", "KQ", Black, 20},
  };
  for (const Case& c : cases) {
    Prepare(c.men, c.castling);
    EXPECT_EQ(KingShelter(c.colour, 1), c.penalty) << c.men << " " << c.castling;
    EXPECT_EQ(EvalScore, c.colour == White ? -c.penalty : c.penalty) << c.men;
  }
}

// The middlegame step charges both kings, one uncastled (10) and one tucked away (0); both
// kings are boxed in by their pawns, -8 and +8.
TEST(KingSafety, MiddlegameChargesBothShelters) {
  Prepare("Ke1 Qd1 Ra1 Pa2 Pb2 Pc2 Pd2 Pe2 Pf2 Pg2 Ph2 kg8 qd8 rf8 pf7 pg7 ph7", "Q");
  EvaluateKingSafety(1);
  EXPECT_FALSE(EndgamePhase);
  EXPECT_EQ(EvalScore, -10);
  Prepare("Kg1 Qd1 Rf1 Pf2 Pg2 Ph2 ke8 qd8 ra8 rh8 pa7 pb7 pc7 pd7 pe7 pf7 pg7 ph7", "kq");
  EvaluateKingSafety(1);
  EXPECT_FALSE(EndgamePhase);
  EXPECT_EQ(EvalScore, 10);
}

// Pure pawn endings, so only the king tables count. The black kings are placed where a table
// read the wrong way (the white one, or 63 - s) gives a different figure.
TEST(KingSafety, EndgameTablesByTheWingsOfThePawns) {
  struct Case {
    const char* men;
    int score;
  };
  const Case cases[] = {
      // Queenside only: KingQueensideWhite[c3] 10, KingQueensideBlack[b7] -10.
      {"Kc3 kb7 Pa4 pa5", 10 + 10},
      // KingQueensideWhite[e1] -40, KingQueensideBlack[g2] -30.
      {"Ke1 kg2 Pb4 pb5", -40 + 30},
      // Kingside only: KingKingsideWhite[d1] -40, KingKingsideBlack[d8] 0; white d8 0, black
      // f6 10; black d1 -30, white b3 -30.
      {"Kd1 kd8 Ph4 ph5", -40 - 0},
      {"Kd8 kf6 Pg4 pg5", 0 - 10},
      {"Kb3 kd1 Pf4 pf5", -30 + 30},
      // Both wings: KingEndTable[h6] 16, black d7 reads e2 21.
      {"Kh6 kd7 Pa4 pa5 Ph4 ph5", 16 - 21},
      // Only centre pawns: no wing at all. KingEndTable[d1] 15, black a3 reads h6 16 and
      // black h3 reads a6 15.
      {"Kd1 ka3 Pd4 pd5", 15 - 16},
      {"Kd1 kh3 Pd4 pd5", 15 - 15},
      {"Ka6 kh8 Pe4 pe5", 15 + 5},
  };
  for (const Case& c : cases) {
    Prepare(c.men);
    EvaluateKingSafety(1);
    EXPECT_TRUE(EndgamePhase) << c.men;
    EXPECT_EQ(EvalScore, c.score) << c.men;
  }
}

// No pawns: the king tables give KingEndTable[white king] - KingEndTable[63 - black king].
TEST(KingSafety, RookShutInByItsOwnKing) {
  struct Case {
    const char* men;
    int score;
  };
  // The other king stands on e7 (reads d2, 21) or e2 (21).
  const Case cases[] = {
      {"Kg1 Rh1 ke7", 5 - 21 - 45},  {"Kg1 Rh2 ke7", 5 - 21 - 45},
      {"Kf1 Rg1 ke7", 10 - 21 - 45}, {"Kf1 Rh2 ke7", 10 - 21 - 45},
      {"Kb1 Ra1 ke7", 5 - 21 - 45},  {"Kb1 Rb2 ke7", 5 - 21 - 45},
      {"Kc1 Rb1 ke7", 10 - 21 - 45}, {"Kc1 Ra2 ke7", 10 - 21 - 45},
      {"Ke1 Rh1 ke7", 15 - 21},      {"Kd1 Ra1 ke7", 15 - 21},
      {"Ka1 Rb1 ke7", -5 - 21},      {"Kh1 Rg1 ke7", -5 - 21},
      {"Kg2 Rh1 ke7", 11 - 21},      {"Kg1 Rf1 ke7", 5 - 21},
      {"Kg1 rh1 ke7", 5 - 21},       {"Ke2 kg8 rh8", 21 - 5 + 45},
      {"Ke2 kg8 rh7", 21 - 5 + 45},  {"Ke2 kb8 ra8", 21 - 5 + 45},
      {"Ke2 kc8 ra7", 21 - 10 + 45}, {"Ke2 ke8 rh8", 21 - 15},
      {"Ke2 kd8 ra8", 21 - 15},      {"Ke2 kh8 rg8", 21 + 5},
      {"Ke2 kg7 rh8", 21 - 11},      {"Kg1 Rh1 kg8 rh8", 5 - 5 - 45 + 45},
  };
  for (const Case& c : cases) {
    Prepare(c.men);
    EvaluateKingSafety(1);
    EXPECT_EQ(EvalScore, c.score) << c.men;
  }
  // In the middlegame too: both kings tucked behind three pawns and boxed in by them (-8, +8
  // cancel), the white rook shut in on h1.
  Prepare("Kg1 Qd1 Rh1 Pf2 Pg2 Ph2 kg8 qd8 rf8 pf7 pg7 ph7");
  EvaluateKingSafety(1);
  EXPECT_FALSE(EndgamePhase);
  EXPECT_EQ(EvalScore, -45);
}

// Kingside pawns only (queenside for the a8 king), so the kingside tables apply: white e3
// reads 10, black e6 10; the boxed-in king needs an enemy rook or queen.
TEST(KingSafety, KingBoxedInByItsOwnPawns) {
  struct Case {
    const char* men;
    int score;
  };
  const Case cases[] = {
      {"Ke3 Ra4 kg8 pf7 pg7 ph7", 10 + 25 + 8},  // KingKingsideBlack[g8] -25
      {"Ke3 Qa4 kg8 pf7 pg7 ph7", 10 + 25 + 8},
      {"Ke3 Ra4 kh8 pg7 ph7", 10 + 30 + 8},       // h8: the neighbours g7 and h7 only
      {"Ke3 Ra4 kg8 pf7 pg7 ph6", 10 + 25},       // h7 is open
      {"Ke3 Ra4 kg8 pf6 pg7 ph7", 10 + 25},       // f7 is open
      {"Ke3 Na4 kg8 pf7 pg7 ph7", 10 + 25},       // no rook or queen to mate
      {"Ke3 Ra4 kg7 pf6 pg6 ph6", 10 + 10},       // not on the back rank
      {"Ke3 Ra3 ka8 pa7 pb7", 0 + 30 + 8},        // queenside: KingQueensideBlack[a8] -30
      {"Kg1 Pf2 Pg2 Ph2 ke6 rd4", -25 - 10 - 8},  // KingKingsideWhite[g1] -25
      {"Kh1 Pg2 Ph2 ke6 qd4", -30 - 10 - 8},
      {"Kg1 Pf2 Pg2 Ph3 ke6 rd4", -25 - 10},
      {"Kg1 Pf2 Pg2 Ph2 ke6 nd4", -25 - 10},
      {"Kg1 Pf2 Pg2 Ph2 Ra4 kg8 pf7 pg7 ph7 rd4", -25 + 25 + 8 - 8},
  };
  for (const Case& c : cases) {
    Prepare(c.men);
    EvaluateKingSafety(1);
    EXPECT_EQ(EvalScore, c.score) << c.men;
  }
}

// A pawn structure as the shelter cache keys it: both pawn boards.
struct PawnBoards {
  Bitboard white, black;
  bool operator==(const PawnBoards&) const = default;
};

uint32_t PawnKeyOfBoards(const PawnBoards& pawns) {
  uint32_t key = 0;
  for (Bitboard b = pawns.white; b; b &= b - 1) key ^= PawnKeyOf(White, LowestSquare(b));
  for (Bitboard b = pawns.black; b; b &= b - 1) key ^= PawnKeyOf(Black, LowestSquare(b));
  return key;
}

// The pawns with both kings and both queens at home (no halving), no castling rights.
void PrepareWithPawns(const PawnBoards& pawns) {
  std::string men = "Ke1 Qd1 ke8 qd8";
  for (int colour : {White, Black})
    for (Bitboard b = colour == White ? pawns.white : pawns.black; b; b &= b - 1) {
      const int s = LowestSquare(b);
      men +=
          std::string(" ") + (colour == White ? 'P' : 'p') + char('a' + s % 8) + char('1' + s / 8);
    }
  Prepare(men);
}

// The shelter around each file of each king, [colour][file - 1]. Cached: through KingShelter,
// with the king taken to each file on the enemy's back rank, where the table charges it 40 and
// no corner tucks it away. Fresh: from the files themselves, which are read from the board.
using Shelters = std::array<std::array<int, 8>, 2>;

Shelters CachedShelters() {
  Shelters shelters{};
  for (int file = 1; file <= 8; file++) {
    EvalWhiteKingSq = 56 + file - 1;
    EvalBlackKingSq = file - 1;
    for (int colour : {White, Black}) shelters[colour][file - 1] = KingShelter(colour, 1) - 40;
  }
  return shelters;
}

Shelters FreshShelters() {
  Shelters shelters{};
  for (int colour : {White, Black})
    for (int file = 1; file <= 8; file++) {
      const auto at = [colour](int f) { return f < 1 || f > 8 ? 0 : FileShelter(colour, f); };
      shelters[colour][file - 1] = 2 * at(file) + at(file - 1) + at(file + 1);
    }
  return shelters;
}

Shelters FreshSheltersOf(const PawnBoards& pawns) {
  PrepareWithPawns(pawns);
  return FreshShelters();
}

// Two different pawn structures whose pawn keys agree in their low 20 bits, so that they share
// their entry in any cache of up to 2^20 entries indexed by the key (the shelter cache has
// 4096), and whose shelters differ for both kings: found by drawing structures until two keys
// meet. The drawn side's pawns stand on ranks 2 to 5 for white and 4 to 7 for black (no king
// is in check); a side not drawn keeps base's pawns.
constexpr uint32_t SharedKeyBits = (uint32_t(1) << 20) - 1;

std::pair<PawnBoards, PawnBoards> SharingPair(const PawnBoards& base, bool drawWhite,
                                              bool drawBlack) {
  std::mt19937 random(12345);
  std::unordered_map<uint32_t, PawnBoards> seen;
  const auto draw = [&random](Bitboard allowed) {
    Bitboard pawns = 0;
    const int count = 1 + int(random() % 8);
    while (PopCount(pawns) < count) {
      const Bitboard pawn = Bitboard(1) << (random() % 64);
      if (allowed & pawn) pawns |= pawn;
    }
    return pawns;
  };
  const Bitboard whiteRanks = RankMask[1] | RankMask[2] | RankMask[3] | RankMask[4];
  const Bitboard blackRanks = RankMask[3] | RankMask[4] | RankMask[5] | RankMask[6];
  for (int tries = 0; tries < 1000000; tries++) {
    PawnBoards pawns = base;
    if (drawWhite) pawns.white = draw(whiteRanks & ~pawns.black);
    if (drawBlack) pawns.black = draw(blackRanks & ~pawns.white);
    const auto [found, added] = seen.try_emplace(PawnKeyOfBoards(pawns) & SharedKeyBits, pawns);
    if (added || found->second == pawns) continue;
    const Shelters first = FreshSheltersOf(found->second), second = FreshSheltersOf(pawns);
    if (first[White] != second[White] && first[Black] != second[Black])
      return {found->second, pawns};
  }
  ADD_FAILURE() << "no two pawn structures share a key";
  return {base, base};
}

// The cache keeps the shelter of the structures seen last by their pawn key; what it gives
// must be what the board gives, for an entry never filled, for a structure that shares its
// entry with another (one that differs in both sides' pawns, in white's only or in black's
// only), and for a structure read again after the other one took its entry.
TEST(KingSafety, ShelterCacheGivesWhatTheBoardGives) {
  PrepareWithPawns({0, 0});  // the pawn key 0, an entry perhaps never filled
  EXPECT_EQ(CachedShelters(), FreshShelters()) << "no pawns";

  const PawnBoards home = {RankMask[1], RankMask[6]};
  struct Case {
    const char* name;
    bool drawWhite, drawBlack;
  };
  const Case cases[] = {
      {"both sides' pawns differ", true, true},
      {"only white's pawns differ", true, false},
      {"only black's pawns differ", false, true},
  };
  for (const Case& c : cases) {
    const auto [first, second] = SharingPair(home, c.drawWhite, c.drawBlack);
    ASSERT_FALSE(first == second) << c.name;
    EXPECT_EQ(first.white == second.white, !c.drawWhite) << c.name;
    EXPECT_EQ(first.black == second.black, !c.drawBlack) << c.name;
    for (const PawnBoards& pawns : {first, second, first}) {
      PrepareWithPawns(pawns);
      EXPECT_EQ(PlyStates()[1].PawnKey & SharedKeyBits, PawnKeyOfBoards(first) & SharedKeyBits)
          << c.name;
      EXPECT_EQ(CachedShelters(), FreshShelters()) << c.name;
    }
  }
}

TEST(KingSafety, AttackScaleOfThePiecesOnTheZone) {
  struct Case {
    int whiteAttackers, whiteWeight, blackAttackers, blackWeight, score;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {1, 4, 1, 4, 0},   // a single attacker adds nothing, even a queen
      {2, 2, 0, 0, 15},  // two knights: 128 x 15 x 2 / 256
      {2, 6, 0, 0, 45},  // queen and rook
      {0, 0, 2, 6, -45},
      {3, 1, 0, 0, 11},      // 192 x 15 / 256 = 11.25
      {2, 1, 2, 2, 7 - 15},  // each side truncated on its own: 7.5 -> 7
      {0, 0, 3, 1, -11},
      {4, 8, 3, 5, 105 - 56},  // 224 x 120 / 256 = 105, 192 x 75 / 256 = 56.25
      {10, 20, 0, 0, 300},     // the scale is full from ten attackers
      {16, 40, 0, 0, 600},
  };
  for (const Case& c : cases) {
    EvalScore = 0;
    WhiteAttackers = c.whiteAttackers;
    WhiteAttackWeight = c.whiteWeight;
    BlackAttackers = c.blackAttackers;
    BlackAttackWeight = c.blackWeight;
    EvaluateKingAttack();
    EXPECT_EQ(EvalScore, c.score) << c.whiteAttackers << "/" << c.whiteWeight << " against "
                                  << c.blackAttackers << "/" << c.blackWeight;
  }
}

}  // namespace
}  // namespace velmo
