// Starts a program with a Windows pipe as its standard input and copies this program's own
// input into it as it comes. Under wine a program started from Linux reads the Linux pipe
// itself; put in between, this gives it the kind of pipe a Windows GUI gives its engine.
// With --output its standard output is such a pipe too, copied to this program's own output;
// once that output has no reader any more the pipe's reading end is closed, as a GUI that
// has died leaves it. With --output-for MS the pipe's reading end is closed MS milliseconds
// after the start, whatever the program has written (a GUI dying while the engine is silent).
//
//   velmo-pipe-relay [--output | --output-for MS] PROGRAM [ARGUMENT...]
//   (exits with the program's exit status)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The program's output pipe, copied to this program's output until either fails.
DWORD WINAPI CopyOutput(void* pipeRead) {
  char chunk[4096];
  DWORD got = 0, written = 0;
  while (ReadFile(pipeRead, chunk, sizeof chunk, &got, nullptr) && got > 0)
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), chunk, got, &written, nullptr)) break;
  CloseHandle(pipeRead);
  return 0;
}

// This program's input, copied to the program's input pipe until either ends.
DWORD WINAPI CopyInput(void* pipeWrite) {
  char chunk[4096];
  DWORD got = 0, written = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, sizeof chunk, &got, nullptr) && got > 0)
    if (!WriteFile(pipeWrite, chunk, got, &written, nullptr)) break;
  CloseHandle(pipeWrite);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool closesLater = argc > 2 && std::strcmp(argv[1], "--output-for") == 0;
  const bool relayOutput = closesLater || (argc > 1 && std::strcmp(argv[1], "--output") == 0);
  const int first = closesLater ? 3 : relayOutput ? 2 : 1;
  if (argc <= first) {
    std::fprintf(stderr,
                 "usage: velmo-pipe-relay [--output | --output-for MS] PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::string commandLine;
  for (int i = first; i < argc; i++)
    commandLine += std::string(i > first ? " \"" : "\"") + argv[i] + "\"";

  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE pipeRead, pipeWrite;
  if (!CreatePipe(&pipeRead, &pipeWrite, &inherited, 0)) return 3;
  SetHandleInformation(pipeWrite, HANDLE_FLAG_INHERIT, 0);
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE), outputRead = nullptr;
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (relayOutput) {
    if (!CreatePipe(&outputRead, &output, &inherited, 0)) return 3;
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  }
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(errors, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = pipeRead;
  start.hStdOutput = output;
  start.hStdError = errors;
  PROCESS_INFORMATION child;
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &start, &child)) {
    std::fprintf(stderr, "velmo-pipe-relay: cannot start %s\n", argv[first]);
    return 3;
  }
  CloseHandle(pipeRead);
  if (relayOutput) CloseHandle(output);
  const HANDLE copier = CreateThread(nullptr, 0, CopyInput, pipeWrite, 0, nullptr);
  if (copier) CloseHandle(copier);
  if (closesLater) {
    // The program's output is not read: its pipe closes after the time given.
    Sleep(DWORD(std::atoi(argv[2])));
    CloseHandle(outputRead);
  } else if (relayOutput) {
    const HANDLE outputCopier = CreateThread(nullptr, 0, CopyOutput, outputRead, 0, nullptr);
    if (outputCopier) CloseHandle(outputCopier);
  }
  // The relay ends with the program, whether or not its own input has ended.
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  return int(status);
}
