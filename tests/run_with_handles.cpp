// Test helper for the Windows build: starts a program with the standard
// handles chosen, waits for it and ends with its exit status.
//
//   run_with_handles [serve|serve-held NAME TEXT] IN OUT ERR PROGRAM [ARGUMENT...]
//   run_with_handles line IN OUT ERR PROGRAM LINE
//
// IN is "own" (this helper's), "none" (a null handle) or "ended" (a pipe whose
// writing end is already closed); OUT and ERR are "own" or "none". With
// "serve", the helper is the server of the named pipe \\.\pipe\NAME: it writes
// TEXT to the first client and closes its end; with "serve-held", only once a
// line has come on the helper's own standard input. A program still running after
// 30 seconds is ended, and the status is then 124; 125 is the helper's own
// failure.
//
// The program is started as Windows starts it from a console: CreateProcessW,
// with the words as one UTF-16 command line, so that a name outside the
// ANSI code page reaches it exactly. The helper takes its own words wide too.
// With "line", the program is named apart, as some launchers do, and LINE is
// its whole command line, unchanged but for \uXXXX, which stands for that
// one UTF-16 unit: a lone surrogate has no form in the helper's own words.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

constexpr int TimedOut = 124;
constexpr int HelperFailed = 125;
constexpr DWORD Patience = 30000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "run_with_handles: %s failed (%lu)\n", what, GetLastError());
  std::exit(HelperFailed);
}

HANDLE Inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    Fail("DuplicateHandle");
  return copy;
}

HANDLE EndedPipe() {
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  if (!CreatePipe(&reading, &writing, nullptr, 0))
    Fail("CreatePipe");
  CloseHandle(writing);
  const HANDLE result = Inheritable(reading);
  CloseHandle(reading);
  return result;
}

HANDLE Chosen(const wchar_t* choice, DWORD own) {
  if (std::wcscmp(choice, L"none") == 0)
    return nullptr;
  if (std::wcscmp(choice, L"ended") == 0)
    return EndedPipe();
  if (std::wcscmp(choice, L"own") == 0)
    return Inheritable(GetStdHandle(own));
  std::fprintf(stderr, "run_with_handles: unknown handle choice %ls\n", choice);
  std::exit(HelperFailed);
}

// Quoted whole: the program under test splits at blanks outside quotes.
std::wstring CommandLine(wchar_t** words, int count) {
  std::wstring line;
  for (int i = 0; i < count; ++i) {
    if (i > 0)
      line += L' ';
    line += L'"';
    line += words[i];
    line += L'"';
  }
  return line;
}

bool StartsWithUnitEscape(std::wstring_view text) {
  return text.size() >= 6 && text.starts_with(L"\\u") &&
         text.substr(2, 4).find_first_not_of(L"0123456789abcdefABCDEF") == std::wstring_view::npos;
}

// A line as the test gave it, with each \uXXXX turned into its unit.
std::wstring Unescaped(std::wstring_view text) {
  std::wstring line;
  while (!text.empty()) {
    if (StartsWithUnitEscape(text)) {
      const std::wstring digits(text.substr(2, 4));
      line += static_cast<wchar_t>(std::wcstoul(digits.c_str(), nullptr, 16));
      text.remove_prefix(6);
    } else {
      line += text.front();
      text.remove_prefix(1);
    }
  }
  return line;
}

// The text the server writes, as UTF-8 bytes.
std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();  // the closing NUL
  return bytes;
}

HANDLE CreateServer(const wchar_t* name) {
  const std::wstring path = std::wstring(L"\\\\.\\pipe\\") + name;
  const HANDLE pipe = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE)
    Fail("CreateNamedPipe");
  return pipe;
}

// False when the program ended, or took too long, without connecting.
bool Connected(HANDLE pipe, OVERLAPPED& overlapped, HANDLE process) {
  if (ConnectNamedPipe(pipe, &overlapped) || GetLastError() == ERROR_PIPE_CONNECTED)
    return true;
  if (GetLastError() != ERROR_IO_PENDING)
    Fail("ConnectNamedPipe");
  const HANDLE events[] = {overlapped.hEvent, process};
  if (WaitForMultipleObjects(2, events, FALSE, Patience) == WAIT_OBJECT_0)
    return true;
  CancelIo(pipe);
  DWORD ignored = 0;
  GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
  return false;
}

// Writes the text to the first client and goes away, when told to if held:
// after the text, the client finds the pipe broken.
void Serve(HANDLE pipe, const std::string& text, bool held, HANDLE process) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (Connected(pipe, overlapped, process)) {
    const DWORD size = static_cast<DWORD>(text.size());
    DWORD written = 0;
    if ((!WriteFile(pipe, text.data(), size, nullptr, &overlapped) &&
         GetLastError() != ERROR_IO_PENDING) ||
        !GetOverlappedResult(pipe, &overlapped, &written, TRUE) || written != size)
      Fail("WriteFile");
    // Closing at once could throw away what the client has not read yet.
    FlushFileBuffers(pipe);
    char line[16];
    if (held && std::fgets(line, sizeof line, stdin) == nullptr)
      Fail("reading the line that ends the hold");
  }
  CloseHandle(pipe);
  CloseHandle(overlapped.hEvent);
}

int Wait(const PROCESS_INFORMATION& process) {
  DWORD status = HelperFailed;
  if (WaitForSingleObject(process.hProcess, Patience) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, TimedOut);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  HANDLE server = INVALID_HANDLE_VALUE;
  std::string text;
  const bool held = argc > 3 && std::wcscmp(argv[1], L"serve-held") == 0;
  const bool whole = argc == 7 && std::wcscmp(argv[1], L"line") == 0;
  if (argc > 3 && (held || std::wcscmp(argv[1], L"serve") == 0)) {
    server = CreateServer(argv[2]);
    text = Utf8(argv[3]);
    first = 4;
  } else if (whole) {
    first = 2;
  }
  if (argc - first < 4) {
    std::fputs(
        "usage: run_with_handles [serve|serve-held NAME TEXT] IN OUT ERR PROGRAM [ARGUMENT...]\n"
        "       run_with_handles line IN OUT ERR PROGRAM LINE\n",
        stderr);
    return HelperFailed;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Chosen(argv[first], STD_INPUT_HANDLE);
  startup.hStdOutput = Chosen(argv[first + 1], STD_OUTPUT_HANDLE);
  startup.hStdError = Chosen(argv[first + 2], STD_ERROR_HANDLE);
  const wchar_t* program = whole ? argv[first + 3] : nullptr;
  std::wstring line =
      whole ? Unescaped(argv[first + 4]) : CommandLine(argv + first + 3, argc - first - 3);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    Fail("CreateProcess");
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    if (handle != nullptr)
      CloseHandle(handle);
  if (server != INVALID_HANDLE_VALUE)
    Serve(server, text, held, process.hProcess);
  const int status = Wait(process);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}
