// Reading PGN games and ".eco" entries: tag pairs, and the movetext reduced to the move
// tokens of its main line.
#include "pgn.h"

#include <cctype>
#include <string_view>

namespace velmo::book {

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool IsResult(std::string_view token) {
  return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// Whether the token carries no move: an annotation glyph ("!?", "+-", "="), a NAG ("$14"),
// or the en passant remark some files write after the capture.
bool IsNoise(std::string_view token) {
  if (token[0] == '$') return true;
  if (token == "e.p." || token == "ep") return true;
  for (char c : token)
    if (std::string_view("!?+-=#/").find(c) == std::string_view::npos) return false;
  return true;
}

// Splits movetext into tokens across lines, keeping the state a comment in braces or an
// open variation carries from one line to the next. Only tokens of the main line reach the
// caller: variations, at any depth, are dropped whole.
class MovetextScanner {
 public:
  enum class Kind { Move, Result };
  using TokenSink = std::function<void(Kind, std::string)>;

  void Reset() { inBrace_ = false, depth_ = 0; }
  bool InBrace() const { return inBrace_; }
  int Depth() const { return depth_; }

  void Feed(std::string_view text, const TokenSink& sink) {
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (inBrace_) {
        const size_t end = text.find('}', i);
        if (end == std::string_view::npos) return;
        inBrace_ = false;
        i = end + 1;
      } else if (c == '{') {
        inBrace_ = true, i++;
      } else if (c == ';') {
        return;  // a comment to the end of the line
      } else if (c == '(') {
        depth_++, i++;
      } else if (c == ')') {
        if (depth_ > 0) depth_--;
        i++;
      } else if (IsSpace(c)) {
        i++;
      } else {
        size_t end = i;
        while (end < text.size() && !IsSpace(text[end]) &&
               std::string_view("{};()").find(text[end]) == std::string_view::npos)
          end++;
        if (depth_ == 0) Token(text.substr(i, end - i), sink);
        i = end;
      }
    }
  }

 private:
  void Token(std::string_view token, const TokenSink& sink) {
    if (IsResult(token)) return sink(Kind::Result, std::string(token));
    // A move number, "12." or "12...", alone or glued to the move that follows it.
    size_t digits = 0;
    while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits])))
      digits++;
    if (digits > 0 && digits < token.size() && token[digits] == '.') {
      size_t dots = digits;
      while (dots < token.size() && token[dots] == '.') dots++;
      token.remove_prefix(dots);
    } else if (digits == token.size()) {
      return;  // a bare number
    }
    // A "*" glued to the last move ends the game after it.
    bool result = false;
    if (token.size() > 1 && token.back() == '*') token.remove_suffix(1), result = true;
    if (!token.empty() && !IsNoise(token)) sink(Kind::Move, std::string(token));
    if (result) sink(Kind::Result, "*");
  }

  bool inBrace_ = false;
  int depth_ = 0;
};

void StripCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

size_t FirstNonSpace(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) i++;
  return i;
}

// Reads the tag pairs of a line ("[White "Name"] [Black "Other"]"); returns false when the
// line does not start with one, which makes it movetext.
bool ReadTags(std::string_view line, GameText& game, std::string& white, std::string& black) {
  size_t i = FirstNonSpace(line);
  if (i >= line.size() || line[i] != '[') return false;
  size_t nameStart = i + 1, nameEnd = nameStart;
  while (nameEnd < line.size() &&
         (std::isalnum(static_cast<unsigned char>(line[nameEnd])) || line[nameEnd] == '_'))
    nameEnd++;
  if (nameEnd == nameStart) return false;
  while (i < line.size() && line[i] == '[') {
    nameStart = i + 1, nameEnd = nameStart;
    while (nameEnd < line.size() && !IsSpace(line[nameEnd]) && line[nameEnd] != '"' &&
           line[nameEnd] != ']')
      nameEnd++;
    const std::string name(line.substr(nameStart, nameEnd - nameStart));
    std::string value;
    size_t j = line.find('"', nameEnd);
    if (j != std::string_view::npos) {
      for (j++; j < line.size() && line[j] != '"'; j++) {
        if (line[j] == '\\' && j + 1 < line.size()) j++;
        value += line[j];
      }
    }
    if (name == "FEN") game.fen = value;
    if (name == "White") white = value;
    if (name == "Black") black = value;
    const size_t close = line.find(']', j == std::string_view::npos ? nameEnd : j);
    if (close == std::string_view::npos) break;
    i = close + 1;
    i += FirstNonSpace(line.substr(i));
  }
  return true;
}

}  // namespace

void ReadPgnGames(std::istream& in, const GameSink& sink) {
  MovetextScanner scanner;
  GameText game;
  std::string white, black;
  bool open = false;  // tags or movetext of the current game have been read
  int lineNumber = 0;

  const auto finish = [&] {
    if (!open) return;
    if (!white.empty() || !black.empty()) game.label = white + " - " + black;
    sink(game);
    game = GameText();
    white.clear(), black.clear();
    open = false;
    scanner.Reset();
  };
  const auto token = [&](MovetextScanner::Kind kind, std::string text) {
    if (!open) game.line = lineNumber, open = true;
    if (kind == MovetextScanner::Kind::Result)
      finish();
    else
      game.moves.push_back(std::move(text));
  };

  std::string line;
  while (std::getline(in, line)) {
    lineNumber++;
    StripCarriageReturn(line);
    if (!scanner.InBrace() && !line.empty() && line[0] == '%') continue;  // an escape line
    if (!scanner.InBrace()) {
      GameText tags;
      std::string w, b;
      if (ReadTags(line, tags, w, b)) {
        // Tags after movetext begin the next game, even when the last one had no result
        // or left a variation open.
        if (open && (!game.moves.empty() || scanner.Depth() > 0)) finish();
        if (!open) game.line = lineNumber, open = true;
        if (!tags.fen.empty()) game.fen = tags.fen;
        if (!w.empty()) white = w;
        if (!b.empty()) black = b;
        continue;
      }
    }
    scanner.Feed(line, token);
  }
  finish();
}

void ReadEcoEntries(std::istream& in, const GameSink& sink) {
  MovetextScanner scanner;
  GameText entry;
  bool open = false;  // a code has been read and its "*" not yet
  int lineNumber = 0;

  const auto token = [&](MovetextScanner::Kind kind, std::string text) {
    if (kind == MovetextScanner::Kind::Move) return entry.moves.push_back(std::move(text));
    sink(entry);
    entry = GameText();
    open = false;
    scanner.Reset();
  };

  std::string line;
  while (std::getline(in, line)) {
    lineNumber++;
    StripCarriageReturn(line);
    std::string_view rest(line);
    rest.remove_prefix(FirstNonSpace(rest));
    if (rest.empty() || rest[0] == '#') continue;
    while (!rest.empty()) {
      if (!open) {
        // The code, then the quoted name; the movetext follows on this line or the next.
        size_t end = 0;
        while (end < rest.size() && !IsSpace(rest[end]) && rest[end] != '"') end++;
        entry.line = lineNumber;
        entry.label = std::string(rest.substr(0, end));
        rest.remove_prefix(end);
        rest.remove_prefix(FirstNonSpace(rest));
        if (!rest.empty() && rest[0] == '"') {
          const size_t close = rest.find('"', 1);
          const std::string_view name =
              rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
          entry.label += " \"" + std::string(name) + "\"";
          rest.remove_prefix(close == std::string_view::npos ? rest.size() : close + 1);
        }
        open = true;
      }
      // Feed the movetext up to and including the first "*" of the line; what follows it
      // belongs to the next entry.
      size_t star = rest.find('*');
      const std::string_view part =
          rest.substr(0, star == std::string_view::npos ? rest.size() : star + 1);
      // A "*" inside a comment does not end the entry; the scanner sees it there.
      scanner.Feed(part, token);
      rest.remove_prefix(part.size());
      rest.remove_prefix(FirstNonSpace(rest));
    }
  }
  if (open && !entry.moves.empty()) sink(entry);
}

}  // namespace velmo::book
