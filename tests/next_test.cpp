// The move pickers (stage order, table moves given once or skipped when they no longer fit
// the board, every move exactly once, evasions), the history and killer credit, and the
// pseudo-legality test for moves taken from the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/castling.h"
#include "core/init.h"
#include "helpers.h"
#include "movegen/escape.h"
#include "search/history.h"
#include "search/next.h"

namespace velmo {
namespace {

using test::Place;
using test::Row;
using test::Sq;

using Texts = std::vector<std::string>;

// The node under test sits at ply 4, so that its "killers of ply - 2" are those of ply 2.
constexpr int NodePly = 4;

// The game position's record, copied to the node's ply.
void PlaceAtNode(const std::string& fen) {
  Place(fen);
  PlyStates()[NodePly] = PlyStates()[1];
}

// A move of the position at the node's ply, by its text (promotions need the letter).
Move Find(const std::string& text) {
  GenerateCaptures(SideToMove, NodePly);
  for (Move m : Row(CaptureList()[NodePly]))
    if (MoveText(m) == text) return m;
  GenerateQuiets(SideToMove, NodePly);
  for (Move m : Row(QuietList()[NodePly]))
    if (MoveText(m) == text) return m;
  ADD_FAILURE() << "no such move: " << text;
  return 0;
}

// Every pseudo-legal move of the node's position, from both generators, as sorted texts.
Texts GeneratedTexts() {
  Texts texts;
  GenerateCaptures(SideToMove, NodePly);
  for (Move m : Row(CaptureList()[NodePly])) texts.push_back(MoveText(m));
  GenerateQuiets(SideToMove, NodePly);
  for (Move m : Row(QuietList()[NodePly])) texts.push_back(MoveText(m));
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Runs the picker of the node from its first stage until it answers 0.
std::vector<Move> Drain(Move hashMove, bool evasions = false) {
  PlyState& state = PlyStates()[NodePly];
  state.PickStage = 0;
  state.HashMove = static_cast<int32_t>(hashMove);
  std::vector<Move> moves;
  for (int guard = 0; guard < 1000; guard++) {
    const Move m = evasions ? NextEvasion(SideToMove, NodePly) : NextMove(SideToMove, NodePly);
    if (m == 0) return moves;
    moves.push_back(m);
  }
  ADD_FAILURE() << "the picker never ran dry";
  return moves;
}

Texts ToTexts(const std::vector<Move>& moves) {
  Texts texts;
  for (Move m : moves) texts.push_back(MoveText(m));
  return texts;
}

Texts Sorted(Texts texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

void SetHistory(const std::string& text, int value) {
  HistoryTable[SideToMove][Find(text) & FromToMask] = value;
}

class MovePicker : public ::testing::Test {
 protected:
  void SetUp() override { ClearHistory(); }
  void TearDown() override { ClearHistory(); }
};

// White to move. Good captures: Ng1xh3 takes an undefended knight (exchange +400), Nb4xd5 a
// rook (600 - 400 = 200 by the piece values), Bb2xf6 an undefended pawn (+100). Losing ones,
// on a6 (pawn b7 defends, each white piece backs up the other) and on c7 (the king defends):
// Nb4xa6, Ra1xa6, Qc2xc7. 41 quiet moves, no castling.
constexpr const char* OrderFen = "3k4/1pp5/p4p2/3r4/1N6/7n/1BQ5/R3K1N1 w - - 0 1";

TEST_F(MovePicker, StagesComeInOrder) {
  PlaceAtNode(OrderFen);
  // Credit that must not bring a move back a second time: the hash move, a killer and a
  // killer of ply - 2 are given already.
  SetHistory("c2e4", 1000);
  SetHistory("g1f3", 100);
  SetHistory("c2d3", 500);
  // Credit that orders the quiet moves: highest first, a tie in generation order (the rook
  // moves are generated before the queen moves, the king moves last).
  SetHistory("e1e2", 70);
  SetHistory("c2b3", 50);
  SetHistory("a1b1", 50);
  SetHistory("e1f2", 10);
  KillerTable[NodePly][0] = Find("g1f3");
  KillerTable[NodePly][1] = Find("b2c3");
  KillerTable[NodePly - 2][0] = Find("b2c3");  // the same as killer 2: not offered again
  KillerTable[NodePly - 2][1] = Find("c2d3");

  const Texts head = {"c2e4",                           // hash move
                      "g1h3", "b4d5", "b2f6",           // good captures
                      "g1f3", "b2c3", "c2d3",           // killers
                      "e1e2", "a1b1", "c2b3", "e1f2"};  // by history
  const Texts given = {"c2e4", "g1f3", "b2c3", "c2d3", "e1e2", "a1b1", "c2b3", "e1f2"};
  Texts expected = head;
  GenerateQuiets(White, NodePly);
  for (Move m : Row(QuietList()[NodePly]))  // the rest in generation order
    if (std::find(given.begin(), given.end(), MoveText(m)) == given.end())
      expected.push_back(MoveText(m));
  for (const char* losing : {"b4a6", "a1a6", "c2c7"})  // the smallest loss first
    expected.push_back(losing);

  const Move hash = Find("c2e4");
  EXPECT_EQ(ToTexts(Drain(hash)), expected);
  EXPECT_EQ(expected.size(), 6u + 41u);
}

TEST_F(MovePicker, HashMoveComesOnceFromAnyStage) {
  struct Case {
    const char* hash;
    Texts captures;  // the captures in the order they must follow the hash move
  };
  const Case cases[] = {
      {"g1h3", {"b4d5", "b2f6", "b4a6", "a1a6", "c2c7"}},          // the best capture
      {"b2f6", {"g1h3", "b4d5", "b4a6", "a1a6", "c2c7"}},          // the last good one
      {"b4a6", {"g1h3", "b4d5", "b2f6", "a1a6", "c2c7"}},          // the first losing one
      {"a1a6", {"g1h3", "b4d5", "b2f6", "b4a6", "c2c7"}},          // between two losing ones
      {"c2c7", {"g1h3", "b4d5", "b2f6", "b4a6", "a1a6"}},          // the worst one
      {"c2h2", {"g1h3", "b4d5", "b2f6", "b4a6", "a1a6", "c2c7"}},  // a quiet move
  };
  for (const Case& c : cases) {
    PlaceAtNode(OrderFen);
    ClearHistory();
    HistoryTable[White][Find(c.hash) & FromToMask] = 9;  // tempting as a quiet move too
    const Texts got = ToTexts(Drain(Find(c.hash)));
    ASSERT_FALSE(got.empty()) << c.hash;
    EXPECT_EQ(got.front(), c.hash);
    EXPECT_EQ(Sorted(got), GeneratedTexts()) << c.hash;  // each move once, none lost
    Texts captures;
    for (size_t i = 1; i < got.size(); i++)
      if (std::find(c.captures.begin(), c.captures.end(), got[i]) != c.captures.end())
        captures.push_back(got[i]);
    EXPECT_EQ(captures, c.captures) << c.hash;
  }
}

// An en passant capture taken from the table is tried at the hash stage and never again, in
// the form its node's generator gives it: the capture generator's word names a pawn as the
// captured type, the evasion generator's none (here the pawn that double-stepped gives check).
TEST_F(MovePicker, EnPassantHashMoveComesFirstAndOnce) {
  struct Case {
    const char* fen;
    bool evasions;
  };
  const Case cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", false},
      {"8/8/8/5k2/3pP3/8/8/4K3 b - e3 0 1", true},
  };
  for (const Case& c : cases) {
    PlaceAtNode(c.fen);
    ASSERT_EQ(PlyStates()[NodePly].InCheck, c.evasions) << c.fen;
    if (c.evasions)
      GenerateEvasions(SideToMove, NodePly);
    else
      GenerateCaptures(SideToMove, NodePly);
    const std::vector<Move> row = Row(CaptureList()[NodePly]);
    const auto found =
        std::find_if(row.begin(), row.end(), [](Move m) { return (m & MoveEnPassant) != 0; });
    ASSERT_NE(found, row.end()) << c.fen;
    const Move hash = *found;
    std::vector<Move> all = Drain(0, c.evasions);
    const std::vector<Move> got = Drain(hash, c.evasions);
    ASSERT_FALSE(got.empty()) << c.fen;
    EXPECT_EQ(got.front(), hash) << c.fen;
    EXPECT_EQ(std::count(got.begin(), got.end(), hash), 1) << c.fen;
    EXPECT_EQ(Sorted(ToTexts(got)), Sorted(ToTexts(all))) << c.fen;
  }
}

// Table moves that no longer fit the board are left out without a trace: the picker gives
// exactly what it gives with no hash move and no killers.
TEST_F(MovePicker, StaleTableMovesAreSkipped) {
  // White: Ke1, Ra1, Bc1; black: Ke8, Nb8, a pawn on a4 in the rook's way. Castling right 1
  // is forced on below although no rook stands on h1.
  const char* fen = "1n2k3/8/8/8/p7/8/8/R1B1K3 w - - 0 1";
  struct Stale {
    const char* name;
    Move move;
  };
  const Stale stale[] = {
      {"a knight move from the bishop's square", MakeMoveWord(Sq("c1"), Sq("d3"), Knight)},
      {"a knight move of the other colour", MakeMoveWord(Sq("b8"), Sq("c6"), Knight)},
      {"castling with the rook gone", CastleMoveWK},
      {"a rook move through a pawn", MakeMoveWord(Sq("a1"), Sq("a8"), Rook)},
      {"a quiet move onto an enemy pawn", MakeMoveWord(Sq("a1"), Sq("a4"), Rook)},
      {"a capture of the wrong type", MakeMoveWord(Sq("a1"), Sq("a4"), Rook, Knight) | MoveCapture},
      {"a capture on an empty square",
       MakeMoveWord(Sq("c1"), Sq("f4"), Bishop, Pawn) | MoveCapture},
  };
  PlaceAtNode(fen);
  PlyStates()[NodePly].Castling |= 1;
  const Texts baseline = ToTexts(Drain(0));
  ASSERT_EQ(Sorted(baseline), GeneratedTexts());
  for (const Stale& s : stale) {
    for (int slot = 0; slot < 4; slot++) {  // hash move, killer 1, killer 2, killer of ply - 2
      ClearHistory();
      PlaceAtNode(fen);
      PlyStates()[NodePly].Castling |= 1;
      Move hash = 0;
      if (slot == 0) hash = s.move;
      if (slot == 1) KillerTable[NodePly][0] = s.move;
      if (slot == 2) KillerTable[NodePly][1] = s.move;
      if (slot == 3) KillerTable[NodePly - 2][0] = s.move;
      EXPECT_EQ(ToTexts(Drain(hash)), baseline) << s.name << ", table slot " << slot;
    }
  }
}

// Whatever the tables hold, each pseudo-legal move of the position comes out exactly once.
TEST_F(MovePicker, EveryMoveExactlyOnce) {
  const char* fens[] = {
      StartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",  // promotions by push and by capture
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",  // en passant
  };
  for (const char* fen : fens) {
    PlaceAtNode(fen);
    const Texts all = GeneratedTexts();
    EXPECT_EQ(Sorted(ToTexts(Drain(0))), all) << fen;

    // Plain quiet moves (no castling, no promotion) and a capture fill the tables.
    std::vector<Move> plain, captures;
    GenerateQuiets(SideToMove, NodePly);
    for (Move m : Row(QuietList()[NodePly]))
      if (!(m & (MoveCastle | MovePromotion | MoveCapture))) plain.push_back(m);
    GenerateCaptures(SideToMove, NodePly);
    for (Move m : Row(CaptureList()[NodePly])) captures.push_back(m);
    ASSERT_GE(plain.size(), 6u) << fen;
    for (size_t i = 0; i < plain.size(); i += 2)
      HistoryTable[SideToMove][plain[i] & FromToMask] = static_cast<int32_t>(i % 5);
    KillerTable[NodePly][0] = plain[1];
    KillerTable[NodePly][1] = plain[3];
    KillerTable[NodePly - 2][0] = plain[3];
    KillerTable[NodePly - 2][1] = plain[5];
    for (Move hash : {plain[0], plain[3], captures.empty() ? plain[2] : captures.back()}) {
      const Texts got = ToTexts(Drain(hash));
      EXPECT_EQ(Sorted(got), all) << fen << " with hash move " << MoveText(hash);
      if (!got.empty()) {
        EXPECT_EQ(got.front(), MoveText(hash)) << fen;
      }
    }
    ClearHistory();
  }
}

// The quiet moves of the node's position as the picker gives them with no hash move and no
// killers in a position without captures: those with credit by falling credit, equal credits
// in generation order, then the rest in generation order.
Texts ByCredit() {
  GenerateQuiets(SideToMove, NodePly);
  std::vector<Move> credited, rest;
  for (Move m : Row(QuietList()[NodePly]))
    (HistoryTable[SideToMove][m & FromToMask] > 0 ? credited : rest).push_back(m);
  std::stable_sort(credited.begin(), credited.end(), [](Move a, Move b) {
    return HistoryTable[SideToMove][a & FromToMask] > HistoryTable[SideToMove][b & FromToMask];
  });
  credited.insert(credited.end(), rest.begin(), rest.end());
  return ToTexts(credited);
}

// With the credits unchanged, the order taken once holds for every pick of the row, and a
// new node at the same ply takes its own order, not the one left by the last node there.
// The credits, 0 to 30 by from and to square, tie for many moves of both positions.
TEST_F(MovePicker, QuietMovesByCreditEqualOnesInGenerationOrder) {
  for (int from = 0; from < 64; from++)
    for (int to = 0; to < 64; to++)
      HistoryTable[White][MoveFromSquares(from, to, 0) & FromToMask] = 10 * ((from + 2 * to) % 4);
  const char* fens[] = {StartFen, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"};
  for (const char* fen : fens) {
    PlaceAtNode(fen);
    const Texts expected = ByCredit();
    GenerateQuiets(White, NodePly);
    ASSERT_NE(expected, ToTexts(Row(QuietList()[NodePly]))) << fen;  // the credits reorder
    EXPECT_EQ(ToTexts(Drain(0)), expected) << fen;
  }
}

// A cut-off elsewhere in the tree changes the credits between two picks of a row: the next
// pick follows the new credits, not the order taken before.
TEST_F(MovePicker, QuietOrderFollowsCreditsChangedBetweenPicks) {
  PlaceAtNode(StartFen);  // no captures: the picks start with the quiet moves with credit
  SetHistory("g1f3", 50);
  SetHistory("e2e4", 40);
  SetHistory("d2d4", 30);
  SetHistory("b1c3", 20);
  const Move b1c3 = Find("b1c3"), c2c4 = Find("c2c4"), g1f3 = Find("g1f3");
  Texts uncredited = ByCredit();  // in generation order after the four with credit
  uncredited.erase(uncredited.begin(), uncredited.begin() + 4);
  uncredited.erase(std::find(uncredited.begin(), uncredited.end(), "c2c4"));
  PlyStates()[NodePly].PickStage = 0;
  PlyStates()[NodePly].HashMove = 0;
  const auto pick = [] { return MoveText(NextMove(SideToMove, NodePly)); };
  EXPECT_EQ(pick(), "g1f3");
  EXPECT_EQ(pick(), "e2e4");  // the rest now in order: d2d4, b1c3
  // b1c3 rises to 120 above d2d4, and c2c4, without credit so far, to 36.
  UpdateHistory(White, b1c3, NodePly + 2, 10);
  UpdateHistory(White, c2c4, NodePly + 2, 6);
  EXPECT_EQ(pick(), "b1c3");
  EXPECT_EQ(pick(), "c2c4");
  // More credit for a move given already changes nothing for the rest.
  UpdateHistory(White, g1f3, NodePly + 2, 3);
  EXPECT_EQ(pick(), "d2d4");
  // The moves without credit follow in generation order.
  Texts rest;
  for (size_t i = 0; i < uncredited.size(); i++) rest.push_back(pick());
  EXPECT_EQ(rest, uncredited);
  EXPECT_EQ(NextMove(SideToMove, NodePly), 0u);
}

// White Ke1 in check from the rook on e5. Captures of the checker: Nc4xe5, Bg3xe5, d4xe5;
// the other evasions: Kd1, Kf1, Kd2, Kf2, Nc4-e3, Qh2-e2.
constexpr const char* CheckFen = "k7/8/8/4r3/2NP4/6B1/7Q/4K3 w - - 0 1";

TEST_F(MovePicker, EvasionsHashThenCapturesThenTheRest) {
  const Texts captures = {"c4e5", "g3e5", "d4e5"};  // generation order
  const Texts others = Sorted({"e1d1", "e1f1", "e1d2", "e1f2", "c4e3", "h2e2"});
  struct Case {
    const char* hash;  // "" for none
    Texts head;        // the moves that must come first, in order
  };
  const Case cases[] = {
      {"", {"c4e5", "g3e5", "d4e5"}},
      {"h2e2", {"h2e2", "c4e5", "g3e5", "d4e5"}},  // a quiet hash move
      {"g3e5", {"g3e5", "c4e5", "d4e5"}},          // a capturing hash move
      {"h2e5", {"c4e5", "g3e5", "d4e5"}},          // blocked by the bishop: skipped
  };
  for (const Case& c : cases) {
    PlaceAtNode(CheckFen);
    ASSERT_TRUE(PlyStates()[NodePly].InCheck);
    const std::string text = c.hash;
    const Move hash = text.empty() ? 0
                                   : MoveFromSquares(Sq(text.substr(0, 2).c_str()),
                                                     Sq(text.substr(2, 2).c_str()), 0);
    const Texts got = ToTexts(Drain(hash, true));
    ASSERT_EQ(got.size(), captures.size() + others.size()) << c.hash;
    EXPECT_EQ(Texts(got.begin(), got.begin() + c.head.size()), c.head) << c.hash;
    Texts rest(got.begin() + c.head.size(), got.end());
    Texts expectedRest;
    for (const std::string& t : others)
      if (std::find(c.head.begin(), c.head.end(), t) == c.head.end()) expectedRest.push_back(t);
    EXPECT_EQ(Sorted(rest), expectedRest) << c.hash;
  }
}

TEST_F(MovePicker, EvasionsEachOnce) {
  struct Case {
    const char* fen;
    const char* hash;
  };
  const Case cases[] = {
      // The only evasion is the queen's interposition on f1 (a quiet move) ...
      {"k7/8/8/8/2Q5/8/6PP/4r2K w - - 0 1", "c4f1"},
      {"k7/8/8/8/2Q5/8/6PP/4r2K w - - 0 1", ""},
      // ... or the knight's capture of the checker.
      {"k7/8/8/8/8/3N4/6PP/4r2K w - - 0 1", "d3e1"},
      {"k7/8/8/8/8/3N4/6PP/4r2K w - - 0 1", ""},
      // A capturing promotion of the checker gives four words that count as one capture.
      {"3rk3/4P3/8/8/8/8/8/3K4 w - - 0 1", "e7d8q"},
      {"3rk3/4P3/8/8/8/2B5/8/3K4 w - - 0 1", ""},
  };
  for (const Case& c : cases) {
    PlaceAtNode(c.fen);
    ASSERT_TRUE(PlyStates()[NodePly].InCheck) << c.fen;
    GenerateEvasions(SideToMove, NodePly);
    Texts all;
    for (Move m : Row(CaptureList()[NodePly])) all.push_back(MoveText(m));
    Move hash = 0;
    for (Move m : Row(CaptureList()[NodePly]))
      if (MoveText(m) == c.hash) hash = m;
    const std::vector<Move> got = Drain(hash, true);
    EXPECT_EQ(Sorted(ToTexts(got)), Sorted(all)) << c.fen << " " << c.hash;
    if (hash != 0 && !got.empty()) {
      EXPECT_EQ(got.front(), hash) << c.fen;
    }
    // Captures before the other evasions (after a hash move, which may be either).
    bool quietSeen = false;
    for (size_t i = hash != 0 ? 1 : 0; i < got.size(); i++) {
      if (!(got[i] & MoveCapture)) quietSeen = true;
      EXPECT_FALSE(quietSeen && (got[i] & MoveCapture)) << c.fen << " " << MoveText(got[i]);
    }
  }
}

TEST(History, OnlyQuietCutOffsCount) {
  ClearHistory();
  const int ply = 6;
  const Move quiet = MakeMoveWord(Sq("g1"), Sq("f3"), Knight);
  const Move other = MakeMoveWord(Sq("b1"), Sq("c3"), Knight);
  const Move capture = MakeMoveWord(Sq("e4"), Sq("d5"), Pawn, Knight) | MoveCapture;
  const Move promotion = MakeMoveWord(Sq("a7"), Sq("a8"), Pawn, 0, Queen) | MovePromotion;
  const Move underPromotion = MakeMoveWord(Sq("b7"), Sq("b8"), Pawn, 0, Knight) | MovePromotion;

  for (Move tactical : {capture, promotion, underPromotion}) {
    UpdateHistory(White, tactical, ply, 7);
    EXPECT_EQ(HistoryTable[White][tactical & FromToMask], 0) << MoveText(tactical);
    EXPECT_EQ(KillerTable[ply][0], 0u) << MoveText(tactical);
  }

  UpdateHistory(White, quiet, ply, 3);
  EXPECT_EQ(HistoryTable[White][quiet & FromToMask], 9);
  EXPECT_EQ(KillerTable[ply][0], quiet);
  EXPECT_EQ(KillerTable[ply][1], 0u);

  UpdateHistory(White, other, ply, 2);
  EXPECT_EQ(KillerTable[ply][0], other);
  EXPECT_EQ(KillerTable[ply][1], quiet);

  // The same move twice: more credit, killer 2 stays.
  UpdateHistory(White, other, ply, 5);
  EXPECT_EQ(HistoryTable[White][other & FromToMask], 4 + 25);
  EXPECT_EQ(KillerTable[ply][0], other);
  EXPECT_EQ(KillerTable[ply][1], quiet);

  // A capture cut-off after them changes nothing.
  UpdateHistory(White, capture, ply, 9);
  EXPECT_EQ(KillerTable[ply][0], other);
  EXPECT_EQ(KillerTable[ply][1], quiet);

  // Credit is per side and the killers per ply.
  EXPECT_EQ(HistoryTable[Black][quiet & FromToMask], 0);
  UpdateHistory(Black, quiet, ply + 1, 4);
  EXPECT_EQ(HistoryTable[Black][quiet & FromToMask], 16);
  EXPECT_EQ(HistoryTable[White][quiet & FromToMask], 9);
  EXPECT_EQ(KillerTable[ply][0], other);
  EXPECT_EQ(KillerTable[ply + 1][0], quiet);

  // Clearing empties history, killers and hash moves of every ply.
  PlyStates()[0].HashMove = static_cast<int32_t>(quiet);
  PlyStates()[MaxPly].HashMove = static_cast<int32_t>(quiet);
  KillerTable[0][1] = KillerTable[MaxPly][0] = quiet;
  ClearHistory();
  EXPECT_EQ(HistoryTable[White][quiet & FromToMask], 0);
  EXPECT_EQ(HistoryTable[Black][quiet & FromToMask], 0);
  EXPECT_EQ(HistoryTable[White][other & FromToMask], 0);
  for (int p : {0, ply, ply + 1, MaxPly}) {
    EXPECT_EQ(KillerTable[p][0], 0u) << p;
    EXPECT_EQ(KillerTable[p][1], 0u) << p;
    EXPECT_EQ(PlyStates()[p].HashMove, 0) << p;
  }
}

// An analysis of hours credits one move a million times at a depth of 50: the credits stay
// in range and in order (halved together when one grows too large).
TEST(History, CreditsStayInRangeAndInOrder) {
  ClearHistory();
  const Move often = MakeMoveWord(Sq("g1"), Sq("f3"), Knight);
  const Move seldom = MakeMoveWord(Sq("b1"), Sq("c3"), Knight);
  const Move black = MakeMoveWord(Sq("g8"), Sq("f6"), Knight);
  UpdateHistory(Black, black, 3, 40);
  for (int i = 0; i < 1000000; i++) {
    UpdateHistory(White, often, 5, 50);
    if (i % 3 == 0) UpdateHistory(White, seldom, 5, 50);
    const int32_t credit = HistoryTable[White][often & FromToMask];
    ASSERT_GT(credit, 0) << i;
    ASSERT_LE(credit, (int32_t(1) << 30) + 2500) << i;
  }
  EXPECT_GT(HistoryTable[White][often & FromToMask], HistoryTable[White][seldom & FromToMask]);
  EXPECT_GT(HistoryTable[White][seldom & FromToMask], 0);
  EXPECT_LT(HistoryTable[Black][black & FromToMask], 1600);  // halved with the rest
  ClearHistory();
}

TEST(IsMoveValid, Table) {
  struct Case {
    const char* name;
    const char* fen;
    Move move;
    bool valid;
  };
  const int e1 = Sq("e1"), e8 = Sq("e8");
  const Case cases[] = {
      // Pawn pushes and double steps.
      {"single push", "4k3/8/8/8/8/8/4P3/4K3 w - -", MakeMoveWord(Sq("e2"), Sq("e3"), Pawn), true},
      {"single push onto a piece", "4k3/8/8/8/8/4n3/4P3/4K3 w - -",
       MakeMoveWord(Sq("e2"), Sq("e3"), Pawn), false},
      {"double step", "4k3/8/8/8/8/8/4P3/4K3 w - -", MakeMoveWord(Sq("e2"), Sq("e4"), Pawn), true},
      {"double step blocked at once", "4k3/8/8/8/8/4N3/4P3/4K3 w - -",
       MakeMoveWord(Sq("e2"), Sq("e4"), Pawn), false},
      {"double step blocked on arrival", "4k3/8/8/8/4p3/8/4P3/4K3 w - -",
       MakeMoveWord(Sq("e2"), Sq("e4"), Pawn), false},
      {"black double step", "4k3/4p3/8/8/8/8/8/4K3 b - -", MakeMoveWord(Sq("e7"), Sq("e5"), Pawn),
       true},
      {"black double step blocked at once", "4k3/4p3/4P3/8/8/8/8/4K3 b - -",
       MakeMoveWord(Sq("e7"), Sq("e5"), Pawn), false},
      {"black push onto a piece", "4k3/8/4p3/4B3/8/8/8/4K3 b - -",
       MakeMoveWord(Sq("e6"), Sq("e5"), Pawn), false},
      {"push to promotion", "4k3/P7/8/8/8/8/8/4K3 w - -",
       MakeMoveWord(Sq("a7"), Sq("a8"), Pawn, 0, Queen) | MovePromotion, true},
      // Pawn captures.
      {"pawn takes the right type", "4k3/8/8/3n4/4P3/8/8/4K3 w - -",
       MakeMoveWord(Sq("e4"), Sq("d5"), Pawn, Knight) | MoveCapture, true},
      {"pawn takes the wrong type", "4k3/8/8/3n4/4P3/8/8/4K3 w - -",
       MakeMoveWord(Sq("e4"), Sq("d5"), Pawn, Bishop) | MoveCapture, false},
      {"pawn takes on an empty square", "4k3/8/8/8/4P3/8/8/4K3 w - -",
       MakeMoveWord(Sq("e4"), Sq("d5"), Pawn, Knight) | MoveCapture, false},
      {"pawn takes its own piece", "4k3/8/8/3N4/4P3/8/8/4K3 w - -",
       MakeMoveWord(Sq("e4"), Sq("d5"), Pawn, Knight) | MoveCapture, false},
      {"black pawn takes", "4k3/8/8/3p4/4N3/8/8/4K3 b - -",
       MakeMoveWord(Sq("d5"), Sq("e4"), Pawn, Knight) | MoveCapture, true},
      // En passant: only onto the ply's square, with the pawn that double-stepped behind it.
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
       MakeMoveWord(Sq("e5"), Sq("d6"), Pawn) | MoveCapture | MoveEnPassant, true},
      {"en passant without the flag", "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
       MakeMoveWord(Sq("e5"), Sq("d6"), Pawn), true},
      {"en passant without the square", "4k3/8/8/3pP3/8/8/8/4K3 w - -",
       MakeMoveWord(Sq("e5"), Sq("d6"), Pawn) | MoveCapture | MoveEnPassant, false},
      {"en passant onto another square", "4k3/8/8/2ppP3/8/8/8/4K3 w - d6",
       MakeMoveWord(Sq("e5"), Sq("f6"), Pawn) | MoveCapture | MoveEnPassant, false},
      {"black en passant", "4k3/8/8/8/3pP3/8/8/4K3 b - e3",
       MakeMoveWord(Sq("d4"), Sq("e3"), Pawn) | MoveCapture | MoveEnPassant, true},
      // The capture generator's word carries a pawn as the captured type, though the target
      // square is empty: it is the same capture.
      {"en passant with the pawn as captured type", "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
       MakeMoveWord(Sq("e5"), Sq("d6"), Pawn, Pawn) | MoveCapture | MoveEnPassant, true},
      {"black en passant with the pawn as captured type", "4k3/8/8/8/3pP3/8/8/4K3 b - e3",
       MakeMoveWord(Sq("d4"), Sq("e3"), Pawn, Pawn) | MoveCapture | MoveEnPassant, true},
      {"en passant flag on a plain diagonal step", "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
       MakeMoveWord(Sq("e5"), Sq("d6"), Pawn, Pawn) | MoveEnPassant, false},
      {"en passant flag with no pawn beside", "4k3/8/8/4P3/8/8/8/4K3 w - -",
       MakeMoveWord(Sq("e5"), Sq("d6"), Pawn, Pawn) | MoveCapture | MoveEnPassant, false},
      {"en passant flag on a capture of a piece", "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
       MakeMoveWord(Sq("e5"), Sq("d5"), Pawn, Pawn) | MoveCapture | MoveEnPassant, false},
      // Pieces.
      {"knight to an empty square", "4k3/8/8/8/8/8/8/4K1N1 w - -",
       MakeMoveWord(Sq("g1"), Sq("f3"), Knight), true},
      {"knight quiet word onto an enemy piece", "4k3/8/8/8/8/5p2/8/4K1N1 w - -",
       MakeMoveWord(Sq("g1"), Sq("f3"), Knight), false},
      {"knight onto its own piece", "4k3/8/8/8/8/5P2/8/4K1N1 w - -",
       MakeMoveWord(Sq("g1"), Sq("f3"), Knight), false},
      {"knight takes the right type", "4k3/8/8/8/8/5p2/8/4K1N1 w - -",
       MakeMoveWord(Sq("g1"), Sq("f3"), Knight, Pawn) | MoveCapture, true},
      {"bishop along a free diagonal", "4k3/8/8/8/8/8/8/2B1K3 w - -",
       MakeMoveWord(Sq("c1"), Sq("h6"), Bishop), true},
      {"bishop through a piece", "4k3/8/8/8/8/4p3/8/2B1K3 w - -",
       MakeMoveWord(Sq("c1"), Sq("h6"), Bishop), false},
      {"bishop takes the blocker", "4k3/8/8/8/8/4p3/8/2B1K3 w - -",
       MakeMoveWord(Sq("c1"), Sq("e3"), Bishop, Pawn) | MoveCapture, true},
      {"rook along a free file", "4k3/8/8/8/8/8/8/R3K3 w - -",
       MakeMoveWord(Sq("a1"), Sq("a7"), Rook), true},
      {"rook through a piece", "4k3/8/8/p7/8/8/8/R3K3 w - -",
       MakeMoveWord(Sq("a1"), Sq("a7"), Rook), false},
      {"rook off its lines", "4k3/8/8/8/8/8/8/R3K3 w - -", MakeMoveWord(Sq("a1"), Sq("b3"), Rook),
       false},
      {"queen along a diagonal", "4k3/8/8/8/8/8/8/3QK3 w - -",
       MakeMoveWord(Sq("d1"), Sq("h5"), Queen), true},
      {"queen along a file", "4k3/8/8/8/8/8/8/3QK3 w - -", MakeMoveWord(Sq("d1"), Sq("d7"), Queen),
       true},
      {"queen through a piece", "4k3/8/8/3P4/8/8/8/3QK3 w - -",
       MakeMoveWord(Sq("d1"), Sq("d7"), Queen), false},
      {"queen like a knight", "4k3/8/8/8/8/8/8/3QK3 w - -", MakeMoveWord(Sq("d1"), Sq("e3"), Queen),
       false},
      {"king step", "4k3/8/8/8/8/8/8/4K3 w - -", MakeMoveWord(e1, Sq("d2"), King), true},
      {"king takes", "4k3/8/8/8/8/8/3p4/4K3 w - -",
       MakeMoveWord(e1, Sq("d2"), King, Pawn) | MoveCapture, true},
      // Castling.
      {"white short", "4k3/8/8/8/8/8/8/4K2R w K -", CastleMoveWK, true},
      {"white short without the right", "4k3/8/8/8/8/8/8/4K2R w - -", CastleMoveWK, false},
      {"white short, f1 taken", "4k3/8/8/8/8/8/8/4KB1R w K -", CastleMoveWK, false},
      {"white short, g1 taken", "4k3/8/8/8/8/8/8/4K1NR w K -", CastleMoveWK, false},
      {"white short out of check", "4k3/8/8/8/8/8/8/r3K2R w K -", CastleMoveWK, false},
      {"white short across an attacked f1", "4kr2/8/8/8/8/8/8/4K2R w K -", CastleMoveWK, false},
      {"white short onto an attacked g1", "4k1r1/8/8/8/8/8/8/4K2R w K -", CastleMoveWK, false},
      {"white long", "4k3/8/8/8/8/8/8/R3K3 w Q -", CastleMoveWQ, true},
      {"white long, b1 taken", "4k3/8/8/8/8/8/8/RN2K3 w Q -", CastleMoveWQ, false},
      {"white long, b1 attacked", "1r2k3/8/8/8/8/8/8/R3K3 w Q -", CastleMoveWQ, true},
      {"white long, c1 attacked", "2r1k3/8/8/8/8/8/8/R3K3 w Q -", CastleMoveWQ, false},
      {"white long, d1 attacked", "3rk3/8/8/8/8/8/8/R3K3 w Q -", CastleMoveWQ, false},
      {"black short", "4k2r/8/8/8/8/8/8/4K3 b k -", CastleMoveBK, true},
      {"black short onto an attacked g8", "4k2r/8/8/8/8/8/8/4K1R1 b k -", CastleMoveBK, false},
      {"black long", "r3k3/8/8/8/8/8/8/4K3 b q -", CastleMoveBQ, true},
      {"black long, d8 taken", "r2bk3/8/8/8/8/8/8/4K3 b q -", CastleMoveBQ, false},
      {"black long, c8 attacked", "r3k3/8/8/8/8/8/8/2R1K3 b q -", CastleMoveBQ, false},
      {"black long with white's right only", "r3k3/8/8/8/8/8/8/R3K3 b Q -", CastleMoveBQ, false},
      // Words that never fit.
      {"no move", "4k3/8/8/8/8/8/8/4K3 w - -", 0, false},
      {"the other colour's knight", "4k1n1/8/8/8/8/8/8/4K3 w - -",
       MakeMoveWord(Sq("g8"), Sq("f6"), Knight), false},
      {"another piece of the own colour", "4k3/8/8/8/8/8/8/4KB2 w - -",
       MakeMoveWord(Sq("f1"), Sq("e3"), Knight), false},
      {"an empty from-square", "4k3/8/8/8/8/8/8/4K3 w - -",
       MakeMoveWord(Sq("g1"), Sq("f3"), Knight), false},
      {"black moving white's king", "4k3/8/8/8/8/8/8/4K3 b - -", MakeMoveWord(e1, Sq("d1"), King),
       false},
      {"black king step", "4k3/8/8/8/8/8/8/4K3 b - -", MakeMoveWord(e8, Sq("d8"), King), true},
  };
  for (const Case& c : cases) {
    Place(c.fen);
    EXPECT_EQ(IsMoveValid(SideToMove, c.move, 1), c.valid) << c.name;
  }
}

// The en passant square and the castling rights are those of the ply asked about.
TEST(IsMoveValid, ReadsTheRecordOfItsPly) {
  Place("4k3/8/8/3pP3/8/8/8/4K2R w K d6");
  PlyStates()[3] = PlyStates()[1];
  PlyStates()[3].EpSquare = 0;
  PlyStates()[3].Castling = 0;
  const Move enPassant = MakeMoveWord(Sq("e5"), Sq("d6"), Pawn) | MoveCapture | MoveEnPassant;
  EXPECT_TRUE(IsMoveValid(White, enPassant, 1));
  EXPECT_FALSE(IsMoveValid(White, enPassant, 3));
  EXPECT_TRUE(IsMoveValid(White, CastleMoveWK, 1));
  EXPECT_FALSE(IsMoveValid(White, CastleMoveWK, 3));
  // A square named by the ply with no pawn behind it.
  Place("4k3/8/8/4P3/8/8/8/4K3 w - -");
  PlyStates()[1].EpSquare = Sq("d6");
  EXPECT_FALSE(IsMoveValid(White, enPassant, 1));
}

}  // namespace
}  // namespace velmo
