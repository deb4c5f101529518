// Test helper for the Windows build: holds a file open, sharing only reading,
// until a line arrives on standard input. "hold_file read PATH" opens it for
// reading, "hold_file write PATH" for writing, "hold_file peek PATH" for
// reading while it lets others write it too, as a viewer of a growing file does.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  const bool write = std::strcmp(argv[1], "write") == 0;
  const bool peek = std::strcmp(argv[1], "peek") == 0;
  const HANDLE file =
      CreateFileA(argv[2], write ? GENERIC_WRITE : GENERIC_READ,
                  peek ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ, nullptr,
                  write ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return 1;
  std::puts("held");
  std::fflush(stdout);
  char line[16];
  std::fgets(line, sizeof line, stdin);
  CloseHandle(file);
  return 0;
}
