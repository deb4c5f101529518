// The floor of textconv.exe: a plain copy that makes the same calls, reads of
// 256 bytes and a write of what each read gave. "copy256 IN OUT"; exit
// status 1 on any failure.
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  const HANDLE in = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE)
    return 1;
  const HANDLE out = CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE)
    return 1;
  char buffer[256];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(in, buffer, sizeof buffer, &count, nullptr))
      return 1;
    if (count == 0)
      break;
    DWORD written = 0;
    if (!WriteFile(out, buffer, count, &written, nullptr) || written != count)
      return 1;
  }
  const bool closed = CloseHandle(out) && CloseHandle(in);
  return closed ? 0 : 1;
}
