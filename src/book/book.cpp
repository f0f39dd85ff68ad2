// Loading and probing the opening book.
#include "book/book.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bitboards.h"
#include "core/init.h"
#include "core/platform.h"
#include "search/history.h"

namespace velmo {

BookCandidate BookCandidates[BookCandidateCount];
uint8_t* BookBytes = nullptr;
int64_t BookLength = 0;

namespace {

constexpr char BookName[] = "book.bk";
constexpr int64_t BookPadding = 50;

// The byte at i, zero past the buffer.
inline int Byte(int64_t i) { return i >= 0 && i <= BookLength ? BookBytes[i] : 0; }

// A square byte is 10 * file + rank with both digits 1..8; anything else is no square and
// the line it stands on offers nothing.
inline int SquareOfByte(int b) {
  const int file = b / 10, rank = b % 10;
  if (file < 1 || file > 8 || rank < 1 || rank > 8) return NoSquare;
  return MailboxSquare[b];
}

// The pair of the move at byte i, or -1 when either byte is no square.
inline int32_t PairAt(int64_t i) {
  const int from = SquareOfByte(Byte(i)), to = SquareOfByte(Byte(i + 1));
  if (from == NoSquare || to == NoSquare) return -1;
  return from | to << 8;
}

}  // namespace

bool LoadBook() { return LoadBook(platform::DataFolder()); }

bool LoadBook(const std::string& installedFolder) {
  FreeBook();
  // The working folder's own book wins; the installed one stands in only for none.
  std::FILE* file = std::fopen(BookName, "rb");
  if (!file && !installedFolder.empty())
    file = std::fopen((installedFolder + BookName).c_str(), "rb");
  if (!file) return false;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    std::fclose(file);
    return false;
  }
  const long size = std::ftell(file);
  std::rewind(file);
  // The file, the padding and one zero byte more, in memory's reach: a sparse file can claim
  // nearly the largest size there is.
  size_t bytes = 0;
  if (size < 0 || int64_t(size) > INT64_MAX - BookPadding - 1 ||
      !platform::ArrayBytes(int64_t(size) + BookPadding + 1, 1, bytes)) {
    std::fclose(file);
    return false;
  }
  BookLength = size + BookPadding;
  BookBytes = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (!BookBytes) {
    BookLength = 0;
    std::fclose(file);
    return false;
  }
  // Reads in blocks until one comes back short; a file that shrank meanwhile leaves zeros.
  size_t at = 0;
  for (;;) {
    const size_t want = std::min<size_t>(4096, size_t(size) - at);
    if (want == 0) break;
    const size_t got = std::fread(BookBytes + at, 1, want, file);
    at += got;
    if (got < want) break;
  }
  std::fclose(file);
  return true;
}

void FreeBook() {
  std::free(BookBytes);
  BookBytes = nullptr;
  BookLength = 0;
}

int32_t ChooseBookPair(int r) {
  for (const BookCandidate& candidate : BookCandidates) {
    if (candidate.pair == 0) break;
    if (r < candidate.weight) return candidate.pair;
    r -= candidate.weight;
  }
  return 0;
}

Move BookMoveToMove(int32_t pair) {
  const int from = pair & 0xff, to = (pair >> 8) & 0xff;
  if (from > 63 || to > 63) return 0;
  return MoveFromSquares(from, to, Queen);  // book promotions are queens
}

int BookProbe(int gameMoveCount) {
  std::memset(BookCandidates, 0, sizeof BookCandidates);
  int total = 0, used = 0;
  if (BookLength < 1 || !BookBytes) return 0;
  const int played = gameMoveCount - 1 < GameMovesSize ? gameMoveCount - 1 : GameMovesSize - 1;

  for (int64_t i = 1;;) {
    // 1. The line must begin with the game's moves.
    bool matched = true, lineEnded = false;
    for (int k = 1; k <= played; k++) {
      if (Byte(i) == 0 || Byte(i + 1) == 0) {
        // The line is shorter than the game: the next one begins after its zero byte.
        i += Byte(i) == 0 ? 1 : 2;
        matched = false;
        lineEnded = true;
        break;
      }
      const int32_t pair = PairAt(i);
      i += 2;
      if (pair < 0 || pair != GameMoves[k]) {
        matched = false;
        break;
      }
    }
    if (!lineEnded) {
      // 2. Its next move, if it has one, is a candidate.
      if (matched && i < BookLength && Byte(i) != 0 && Byte(i + 1) != 0) {
        const int32_t pair = PairAt(i);
        int slot = 0;
        while (slot < used && BookCandidates[slot].pair != pair) slot++;
        if (pair > 0 && slot < used) {
          BookCandidates[slot].weight++;
          total++;
        } else if (pair > 0 && used < BookCandidateCount &&
                   IsMoveValid(SideToMove, BookMoveToMove(pair), 1)) {
          BookCandidates[used++] = {pair, 1};
          total++;
        }
      }
      // 3. On to the end of the line.
      while (i < BookLength && Byte(i) != 0) i++;
      i++;
    }
    if (i > BookLength) return total;
  }
}

}  // namespace velmo
