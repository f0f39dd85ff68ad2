// The book builder: PGN and ".eco" reading, SAN resolution, the bytes of the lines it
// writes, its reports, and the velmo-book program's options and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "book_builder.h"
#include "core/init.h"
#include "helpers.h"
#include "interface/x.h"

namespace velmo::test {
namespace {

namespace fs = std::filesystem;

// Three games: tags (one with an escaped quote, two on one line), comments in braces (one
// before the first move, one inside a variation, one holding parentheses and a result) and
// after ";" (holding a move), nested variations across lines, NAGs, glyphs, move numbers
// alone and glued ("1.a4", "12...h6"), castling both ways in both spellings, en passant,
// promotion by capture with "=" and without "=" with a check mark, disambiguation by file,
// by rank and by both, a start-position FEN tag, and all result forms.
const char FixturePgn[] = R"([Event "Fixture, with \"quotes\""]
[Site "?"]
[White "Alpha"]
[Black "Beta"]
[Annotator "Someone"] [PlyCount "16"]

{A comment before the first move, with ( and ) and 1-0 inside.}
1. e4 e6 2. e5 d5 3. exd6 $1 (3. d4 c5 (3... Nc6 {deep (nested) comment}
4. Nf3) 4. c3 Nc6) 3... Bxd6 ; the rest of this line is a comment: 4. Qh5
4. Nf3 Nf6 5. Bc4!? O-O 6. 0-0 Nbd7 $14 7. Nc3 Nb6 8. Bb3? Nbd5 1-0

[Event "Second"]
[White "Gamma"]
[Black "Delta"]
[FEN "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"]
[SetUp "1"]

1.a4 b5 2.axb5 a6 3.bxa6 Bb7 4.axb7 Nc6 5.bxa8=Q Nf6 6.d3 e6 7.Nf3 Be7
8.Nbd2 O-O 9.Nd4 d6 10.N2f3 Qd7 11.Bc1f4 Nd5 12.Qd2 12...h6 13.O-O-O *

[Event "Third"]

1. h4 g5 2. hxg5 Nf6 3. g6 Bh6 4. g7 d6 5. g8Q+ Bf8 6. Qxf8+ Kxf8 1/2-1/2
)";

// The fixture's main lines in from/to notation.
const std::vector<std::string> FixtureMoves = {
    "e2e4 e7e6 e4e5 d7d5 e5d6 f8d6 g1f3 g8f6 f1c4 e8g8 e1g1 b8d7 b1c3 d7b6 c4b3 b6d5",
    "a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8 g8f6 d2d3 e7e6 g1f3 f8e7 b1d2 e8g8 f3d4 "
    "d7d6 d2f3 d8d7 c1f4 f6d5 d1d2 h7h6 e1c1",
    "h2h4 g7g5 h4g5 g8f6 g5g6 f8h6 g6g7 d7d6 g7g8 h6f8 g8f8 e8f8"};

// The same lines as the bytes of the book file, 10 x file + rank per square.
const std::vector<std::vector<int>> FixtureBytes = {
    {52, 54, 57, 56, 54, 55, 47, 45, 55, 46, 68, 46, 71, 63, 78, 66,
     61, 34, 58, 78, 51, 71, 28, 47, 21, 33, 47, 26, 34, 23, 26, 45},
    {12, 14, 27, 25, 14, 25, 17, 16, 25, 16, 38, 27, 16, 27, 28, 36, 27,
     18, 78, 66, 42, 43, 57, 56, 71, 63, 68, 57, 21, 42, 58, 78, 63, 44,
     47, 46, 42, 63, 48, 47, 31, 64, 66, 45, 41, 42, 87, 86, 51, 31},
    {82, 84, 77, 75, 84, 75, 78, 66, 75, 76, 68, 86,
     76, 77, 47, 46, 77, 78, 86, 68, 78, 68, 58, 68}};

// The unread first byte, then each line cut to plies and ended by a zero byte.
std::string BookOf(const std::vector<std::vector<int>>& lines, size_t plies = 1000) {
  std::string bytes(1, '\0');
  for (const auto& line : lines) {
    for (size_t i = 0; i < line.size() && i < 2 * plies; i++) bytes += static_cast<char>(line[i]);
    bytes += '\0';
  }
  return bytes;
}

struct Built {
  std::string bytes;
  std::string report;
};

Built BuildPgn(const std::string& text, int plies) {
  std::ostringstream report;
  book::BookBuilder builder(plies, report);
  std::istringstream in(text);
  builder.AddPgn(in, "games.pgn");
  return {builder.Bytes(), report.str()};
}

class BookBuilderTest : public testing::Test {
 protected:
  // The builder replays games on the one global board; leave the start position behind.
  void TearDown() override { NewGame(); }
};

TEST_F(BookBuilderTest, PgnFixtureGivesExactBytes) {
  const Built built = BuildPgn(FixturePgn, 100);
  EXPECT_EQ(built.bytes, BookOf(FixtureBytes));
  EXPECT_EQ(built.report, "");
}

TEST_F(BookBuilderTest, PliesCutLongGamesOnly) {
  // The default keeps 24 plies: the second game loses its last move, the others are shorter.
  EXPECT_EQ(BuildPgn(FixturePgn, book::DefaultPlies).bytes, BookOf(FixtureBytes, 24));
  EXPECT_EQ(BuildPgn(FixturePgn, 3).bytes, BookOf(FixtureBytes, 3));
  EXPECT_EQ(BuildPgn(FixturePgn, 1).bytes, BookOf(FixtureBytes, 1));
}

// Decodes the written bytes without the engine's book code and replays each line on the
// board: every pair must be a legal move there, and the lines must be the fixture's.
TEST_F(BookBuilderTest, BytesDecodeBackToTheFixtureMoves) {
  const std::string bytes = BuildPgn(FixturePgn, 100).bytes;
  std::vector<std::string> lines(1);
  for (size_t i = 1; i < bytes.size();) {
    if (bytes[i] == 0) {
      lines.emplace_back();
      i++;
      continue;
    }
    ASSERT_LT(i + 1, bytes.size());
    std::string pair;
    for (int b : {static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])}) {
      ASSERT_TRUE(b / 10 >= 1 && b / 10 <= 8 && b % 10 >= 1 && b % 10 <= 8) << b;
      pair += static_cast<char>('a' + b / 10 - 1);
      pair += static_cast<char>('0' + b % 10);
    }
    lines.back() += (lines.back().empty() ? "" : " ") + pair;
    i += 2;
  }
  ASSERT_EQ(lines.back(), "");  // the file ends with a line's zero byte
  lines.pop_back();
  EXPECT_EQ(lines, FixtureMoves);

  for (const std::string& line : lines) {
    Place(StartFen);
    std::istringstream moves(line);
    for (std::string text; moves >> text;) {
      const std::vector<std::string> legal = LegalMoveTexts(SideToMove, 1);
      // A book pair names only the squares; its promotions are to a queen.
      const auto it = std::find_if(legal.begin(), legal.end(), [&](const std::string& m) {
        return m == text || m == text + "q";
      });
      ASSERT_NE(it, legal.end()) << text << " in " << line;
      RecordGameMove(ParseGameMove(*it));
    }
  }
}

// Games that cannot be replayed whole: what is written, and what the report says.
TEST_F(BookBuilderTest, BadGamesAreCutOrSkippedAndReported) {
  struct Case {
    const char* pgn;
    std::vector<int> line;  // empty: no line written
    const char* report;
  };
  const Case cases[] = {
      {"[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Ke3 Nc6 1-0\n",
       {52, 54, 57, 55},
       "games.pgn:1: game 1 (A - B): illegal move \"Ke3\" at ply 3: kept the 2 plies before it\n"},
      {"1. d3 e5 2. Nf3 Nc6 3. Nd2 *\n",
       {42, 43, 57, 55, 71, 63, 28, 36},
       "games.pgn:1: game 1: ambiguous move \"Nd2\" at ply 5: kept the 4 plies before it\n"},
      {"1. e4 e5 2. Nxe5 *\n",
       {52, 54, 57, 55},
       "games.pgn:1: game 1: illegal move \"Nxe5\" at ply 3: kept the 2 plies before it\n"},
      {"1. e4 Zz9 *\n",
       {52, 54},
       "games.pgn:1: game 1: unreadable move \"Zz9\" at ply 2: kept the 1 plies before it\n"},
      {"1. e5 e6 *\n", {}, "games.pgn:1: game 1: illegal move \"e5\" at ply 1: skipped\n"},
      {"[FEN \"8/8/8/8/8/8/4k3/4K3 w - - 0 1\"]\n\n1. Kd1 *\n",
       {},
       "games.pgn:1: game 1: skipped: it starts from a set-up position\n"},
      {"[Event \"Empty\"]\n\n*\n", {}, "games.pgn:1: game 1: skipped: no moves\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pgn);
    const Built built = BuildPgn(c.pgn, 24);
    EXPECT_EQ(built.bytes, c.line.empty() ? std::string(1, '\0') : BookOf({c.line}));
    EXPECT_EQ(built.report, c.report);
  }
  // A bad game does not disturb the next one.
  const Built both = BuildPgn("1. e4 e5 2. Ke3 *\n\n1. d4 d5 *\n", 24);
  EXPECT_EQ(both.bytes, BookOf({{52, 54, 57, 55}, {42, 44, 47, 45}}));
}

TEST_F(BookBuilderTest, PgnGamesWithoutResultsOrBlankLinesStillSplit) {
  // A game ended by the next game's tags, CR LF line ends, an escape line.
  const Built built = BuildPgn(
      "[Event \"a\"]\r\n1. e4 e5\r\n[Event \"b\"]\r\n%ignored line\r\n1. d4 (1. c4\r\n"
      "[Event \"c\"]\n1. c4 1-0",
      24);
  EXPECT_EQ(built.bytes, BookOf({{52, 54, 57, 55}, {42, 44}, {32, 34}}));
}

TEST_F(BookBuilderTest, EcoEntriesGiveOneLineEach) {
  const char eco[] =
      "# A comment line: 1.d4 d5 *\n"
      "\n"
      "B12a \"Caro-Kann: Advance, 3...Bf5 (main line)\"  1.e4 c6 2.d4 d5 3.e5\n"
      "  Bf5 *\n"
      "C20 \"King's Pawn Game\"  1.e4 e5 *\n";
  std::ostringstream report;
  book::BookBuilder builder(24, report);
  std::istringstream in(eco);
  builder.AddEco(in, "test.eco");
  EXPECT_EQ(builder.Bytes(),
            BookOf({{52, 54, 37, 36, 42, 44, 47, 45, 54, 55, 38, 65}, {52, 54, 57, 55}}));
  EXPECT_EQ(builder.Lines(), 2);
  EXPECT_EQ(report.str(), "");

  // The report names the entry by its code and name.
  std::ostringstream bad;
  book::BookBuilder cut(24, bad);
  std::istringstream in2("A00 \"Broken\" 1.e4 e5 2.Qh8 *\n");
  cut.AddEco(in2, "test.eco");
  EXPECT_EQ(bad.str(),
            "test.eco:1: game 1 (A00 \"Broken\"): illegal move \"Qh8\" at ply 3: kept the 2 "
            "plies before it\n");
}

// The program itself: inputs of both kinds, options, the default name, and exit codes.
class BookProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "games.pgn") << FixturePgn;
    std::ofstream(dir_ / "lines.ECO") << "C20 \"King's Pawn Game\"\n  1.e4 e5 *\n";
  }

  int Run(const std::string& args) {
    const std::string command =
        "cd '" + dir_.string() + "' && '" VELMO_BOOK_BINARY "' " + args + " 2> errors";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  test::ScratchFolder folder_{"book-builder"};
  const fs::path& dir_ = folder_.Path();
};

TEST_F(BookProgramTest, WritesTheBookAndReports) {
  EXPECT_EQ(Run("games.pgn lines.ECO"), 0);
  std::vector<std::vector<int>> all = FixtureBytes;
  all.push_back({52, 54, 57, 55});
  EXPECT_EQ(Read("book.bk"), BookOf(all, 24));
  EXPECT_EQ(Read("errors"), "wrote 4 lines to book.bk (4 games read, 0 skipped, 0 cut short)\n");

  EXPECT_EQ(Run("--plies 2 -o short.bk lines.ECO games.pgn"), 0);
  EXPECT_EQ(Read("short.bk"),
            BookOf({{52, 54, 57, 55}, FixtureBytes[0], FixtureBytes[1], FixtureBytes[2]}, 2));
}

TEST_F(BookProgramTest, FailsOnlyWhenFilesCannotBeOpened) {
  EXPECT_NE(Run("-o out.bk games.pgn missing.pgn"), 0);
  EXPECT_NE(Read("errors").find("missing.pgn"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "out.bk"));  // nothing is written when an input is missing

  EXPECT_NE(Run("-o no-such-folder/out.bk games.pgn"), 0);
  EXPECT_NE(Read("errors").find("cannot write"), std::string::npos);

  // A game that breaks off is reported but is no failure.
  std::ofstream(dir_ / "bad.pgn") << "1. e4 e5 2. Ke3 *\n";
  EXPECT_EQ(Run("bad.pgn"), 0);
  EXPECT_NE(Read("errors").find("illegal move \"Ke3\""), std::string::npos);

  EXPECT_NE(Run("--plies 0 games.pgn"), 0);
  EXPECT_NE(Run(""), 0);
}

}  // namespace
}  // namespace velmo::test
