// Standard input's line buffer: the bytes the system's side has read, handed out line by line.
#include "core/platform_input.h"

#include <string>

#include "core/platform.h"

namespace velmo::platform {

namespace {

// Standard input as read so far and not yet handed out, and whether it has ended.
std::string InputBuffer;
size_t InputStart = 0;
bool InputEnded = false;

bool LineBuffered() { return InputBuffer.find('\n', InputStart) != std::string::npos; }

}  // namespace

namespace input {

void Append(const char* bytes, size_t size) {
  if (InputStart > 0 && InputStart == InputBuffer.size()) InputBuffer.clear(), InputStart = 0;
  InputBuffer.append(bytes, size);
}

void End() { InputEnded = true; }

bool Ended() { return InputEnded; }

}  // namespace input

bool ReadInputLine(std::string& line) {
  while (!LineBuffered()) {
    if (!input::FillInput(true)) {
      // A last line without its line feed still counts.
      if (InputStart >= InputBuffer.size()) return false;
      line.assign(InputBuffer, InputStart, std::string::npos);
      InputBuffer.clear(), InputStart = 0;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
  const size_t end = InputBuffer.find('\n', InputStart);
  line.assign(InputBuffer, InputStart, end - InputStart);
  InputStart = end + 1;
  if (InputStart == InputBuffer.size()) InputBuffer.clear(), InputStart = 0;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool InputLineWaiting() {
  if (LineBuffered() || InputEnded) return true;
  input::FillInput(false);
  return LineBuffered() || InputEnded;
}

}  // namespace velmo::platform
