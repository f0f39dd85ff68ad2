// velmo-book: builds the opening book file from PGN games and ".eco" opening files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "book_builder.h"
#include "core/hash.h"
#include "core/init.h"

namespace {

void Usage(std::ostream& out) {
  out << "usage: velmo-book [--plies N] [-o FILE] INPUT...\n"
         "  Writes the first N plies (default "
      << velmo::book::DefaultPlies
      << ") of every game of the inputs as one book line to FILE (default book.bk).\n"
         "  Inputs ending in .eco are read as opening files (code, \"name\", moves, *);\n"
         "  all others as PGN.\n";
}

// The length test must come first: for a shorter name the subtraction would wrap around and substr
// would throw. Case is ignored, so "OPENINGS.ECO" matches too.
bool EndsWithEco(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  // The cast to unsigned char matters because std::tolower is undefined for negative values, which
  // bytes above 127 can be.
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".eco";
}

// Accepts 1 to 100000 and leaves plies untouched on failure. strtol stops at the first character
// it cannot use, so "24x" leaves end on the "x" and is refused; an overflowing number is clamped
// by strtol and then fails the range test.
bool ParsePlies(const std::string& text, int& plies) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 1 || value > 100000) return false;
  plies = static_cast<int>(value);
  return true;
}

}  // namespace

// Exit codes: 2 for a bad command line, 1 for a file that cannot be opened or written, 0
// otherwise, even when games were skipped or cut.
int main(int argc, char** argv) {
  int plies = velmo::book::DefaultPlies;
  std::string output = "book.bk";
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      Usage(std::cout);
      return 0;
    } else if (arg == "--plies" || arg == "-o") {
      if (i + 1 >= argc) {
        std::cerr << "velmo-book: " << arg << " needs a value\n";
        return 2;
      }
      // Advancing i consumes the value, so it is never examined as an option, even if it starts
      // with a dash.
      const std::string value = argv[++i];
      if (arg == "-o") {
        output = value;
      } else if (!ParsePlies(value, plies)) {
        std::cerr << "velmo-book: --plies needs a positive number, not \"" << value << "\"\n";
        return 2;
      }
    } else if (arg.rfind("--plies=", 0) == 0) {
      if (!ParsePlies(arg.substr(8), plies)) {
        std::cerr << "velmo-book: --plies needs a positive number, not \"" << arg.substr(8)
                  << "\"\n";
        return 2;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::cerr << "velmo-book: unknown option " << arg << "\n";
      Usage(std::cerr);
      return 2;
    } else {
      // A lone "-" also lands here and is taken as a file name, not as standard input.
      inputs.push_back(arg);
    }
  }
  if (inputs.empty()) {
    Usage(std::cerr);
    return 2;
  }

  // Every input must open before anything is written, so that a typo leaves an old book as
  // it was.
  std::vector<std::ifstream> files;
  for (const std::string& name : inputs) {
    files.emplace_back(name, std::ios::binary);
    if (!files.back() || std::filesystem::is_directory(name)) {
      std::cerr << "velmo-book: cannot open " << name << "\n";
      return 1;
    }
  }

  // Must run before the first game is added, since replaying uses the engine's board and move
  // generators.
  velmo::InitEngineTables(1);

  velmo::book::BookBuilder builder(plies, std::cerr);
  // files and inputs run in parallel by index. One builder takes them all, so book lines follow
  // command-line order and game numbers continue across inputs.
  for (size_t i = 0; i < inputs.size(); i++) {
    if (EndsWithEco(inputs[i]))
      builder.AddEco(files[i], inputs[i]);
    else
      builder.AddPgn(files[i], inputs[i]);
  }

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(builder.Bytes().data(), static_cast<std::streamsize>(builder.Bytes().size()));
  // Closing flushes the buffer, so a write error that shows only then, such as a full disk, is
  // still caught by the test below.
  out.close();
  if (!out) {
    std::cerr << "velmo-book: cannot write " << output << "\n";
    return 1;
  }
  std::cerr << "wrote " << builder.Lines() << " lines to " << output << " (" << builder.Games()
            << " games read, " << builder.Skipped() << " skipped, " << builder.Cut()
            << " cut short)\n";
  return 0;
}
