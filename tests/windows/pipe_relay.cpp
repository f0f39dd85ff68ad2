// Starts a program with a Windows pipe as its standard input and copies this program's own
// input into it as it comes. Under wine a program started from Linux reads the Linux pipe
// itself; put in between, this gives it the kind of pipe a Windows GUI gives its engine.
//
//   velmo-pipe-relay PROGRAM [ARGUMENT...]   (exits with the program's exit status)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: velmo-pipe-relay PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::string commandLine;
  for (int i = 1; i < argc; i++) commandLine += std::string(i > 1 ? " \"" : "\"") + argv[i] + "\"";

  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE pipeRead, pipeWrite;
  if (!CreatePipe(&pipeRead, &pipeWrite, &inherited, 0)) return 3;
  SetHandleInformation(pipeWrite, HANDLE_FLAG_INHERIT, 0);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE), errors = GetStdHandle(STD_ERROR_HANDLE);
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
    std::fprintf(stderr, "velmo-pipe-relay: cannot start %s\n", argv[1]);
    return 3;
  }
  CloseHandle(pipeRead);

  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, sizeof chunk, &got, nullptr) && got > 0) {
    DWORD written = 0;
    if (!WriteFile(pipeWrite, chunk, got, &written, nullptr)) break;
  }
  CloseHandle(pipeWrite);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  return int(status);
}
