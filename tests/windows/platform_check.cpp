// Checks of the platform module's calls on the system the program runs on, for the Windows side
// (run under wine by tests/windows/check_platform.py, which gives it a scratch folder and a
// pipe). "velmo-platform-check files" checks the file and folder calls in the working folder;
// "velmo-platform-check input" reads its input as the engine does while the driver writes it in
// steps. Each check that fails is reported; the last line counts them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/platform.h"

namespace {

namespace fs = std::filesystem;
namespace platform = velmo::platform;

int Passed = 0, Failed = 0;

void Say(const std::string& text) { platform::WriteOutputLine(text.data(), text.size()); }

void Check(bool ok, const std::string& what) {
  if (ok) {
    Passed++;
  } else {
    Failed++;
    Say("FAILED: " + what);
  }
}

std::vector<std::string> Listed(const char* folder) {
  std::vector<std::string> names;
  platform::ListRegularFiles(folder, names);
  std::sort(names.begin(), names.end());
  return names;
}

void CheckFiles() {
  std::string bytes;
  for (int i = 0; i < 1024; i++) bytes += char(i * 7 % 256);
  std::ofstream("data.bin", std::ios::binary) << bytes;
  fs::create_directories("tables/inner");
  std::ofstream("tables/KQK.ftw") << "w";
  std::ofstream("tables/krk.FTB") << "b";

  Check(platform::IsFolder(".") && platform::IsFolder("tables") && platform::IsFolder("tables\\"),
        "folders are folders");
  Check(!platform::IsFolder("data.bin") && !platform::IsFolder("missing"), "files are no folders");
  Check(platform::IsRegularFile("data.bin") && platform::IsRegularFile("tables\\KQK.ftw"),
        "files are regular files");
  Check(!platform::IsRegularFile("tables") && !platform::IsRegularFile("missing"),
        "folders and nothing are no regular files");

  uint8_t data[2048] = {};
  Check(platform::ReadFileStart("data.bin", data, sizeof data) == 1024, "a whole file is read");
  Check(std::equal(bytes.begin(), bytes.end(), data,
                   [](char a, uint8_t b) { return uint8_t(a) == b; }),
        "the file's bytes");
  Check(platform::ReadFileStart("data.bin", data, 10) == 10, "the start of a file is read");
  Check(platform::ReadFileStart("missing", data, 10) == -1, "a missing file cannot be read");
  uint8_t byte = 0;
  for (int offset : {0, 1, 777, 1023})
    Check(platform::ReadByteAt("data.bin", offset, byte) && byte == uint8_t(bytes[offset]),
          "the byte at " + std::to_string(offset));
  Check(!platform::ReadByteAt("data.bin", 1024, byte), "no byte past the end");
  Check(!platform::ReadByteAt("data.bin", -1, byte), "no byte before the start");
  Check(!platform::ReadByteAt("missing", 0, byte), "no byte of a missing file");

  const std::vector<std::string> expected = {"KQK.ftw", "krk.FTB"};
  Check(Listed("tables") == expected, "the regular files of a folder, not its folders");
  Check(Listed("tables\\") == expected, "a folder named with its separator");
  Check(Listed("missing").empty(), "a missing folder lists nothing");

  platform::FolderStamp stamp, again, inner, none;
  Check(platform::StampFolder("tables", stamp), "a folder has a stamp");
  Check(platform::StampFolder("tables\\", again) && again == stamp,
        "the same folder, the same stamp");
  Check(platform::StampFolder("tables\\inner", inner) && !(inner.Identity == stamp.Identity),
        "two folders, two identities");
  Check(!platform::StampFolder("data.bin", none) && !platform::StampFolder("missing", none),
        "files and nothing have no stamp");
  const int64_t now = platform::WallClockSeconds();
  Check(now - stamp.Seconds >= 0 && now - stamp.Seconds <= 60,
        "the stamp and the clock count the same seconds");
  // The file system's clock moves in ticks of some milliseconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::ofstream("tables/KPK.ftw") << "p";
  Check(platform::StampFolder("tables", again) && !(again == stamp) &&
            again.Identity == stamp.Identity,
        "a new file changes the stamp, not the identity");
}

// The driver answers each line the program writes: "ready" brings half a line, and a moment
// later its rest and a second line; "next" brings a line ended by CR LF and then the end of
// the input.
void CheckInput() {
  using Clock = std::chrono::steady_clock;
  auto pollUntilWaiting = [](int& polls) {
    const auto start = Clock::now();
    polls = 0;
    for (;;) {
      polls++;
      if (platform::InputLineWaiting()) return true;
      if (Clock::now() - start > std::chrono::seconds(60)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  Check(!platform::InputLineWaiting(), "nothing is waiting before the driver writes");
  Say("ready");
  int polls = 0;
  std::string line;
  Check(pollUntilWaiting(polls), "a line comes");
  Check(polls > 1, "half a line is no line, and the test does not wait for the rest");
  Check(platform::ReadInputLine(line) && line == "half and rest", "the line read: " + line);
  Check(platform::InputLineWaiting(), "the second line is waiting");
  Check(platform::ReadInputLine(line) && line == "second", "the second line: " + line);
  Say("next");
  Check(pollUntilWaiting(polls), "the third line comes");
  Check(platform::ReadInputLine(line) && line == "third", "CR LF is dropped: " + line);
  Check(pollUntilWaiting(polls), "the end of input counts as waiting");
  Check(!platform::ReadInputLine(line), "nothing after the end");
  Check(platform::InputLineWaiting(), "the end stays");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "files") {
    CheckFiles();
  } else if (mode == "input") {
    CheckInput();
  } else {
    Say("usage: velmo-platform-check files|input");
    return 2;
  }
  Say(std::to_string(Passed) + " passed, " + std::to_string(Failed) + " failed");
  return Failed == 0 ? 0 : 1;
}
