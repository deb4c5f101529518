// The floor of textconv -R: the same reads and writes, of the same sizes at
// the same places among them, with nothing converted or moved. It reads 256
// bytes at a time and only counts the bytes that -R keeps; whenever the
// count passes a full buffer of 256 and another kept byte is due, it writes
// 256 bytes (whatever its buffer holds), and what is left at the end. It
// knows no 0x1A, of which the benchmarks' inputs have none.
// "removal_floor IN OUT"; exit status 1 on any failure. Built by bench/run
// for Linux and by bench/run-windows for Windows.
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t BufferSize = 256;

#if defined(_WIN32)
using File = HANDLE;
bool Open(const char* name, bool writing, File& file) {
  file = writing ? CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr)
                 : CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  return file != INVALID_HANDLE_VALUE;
}
bool Read(File file, std::uint8_t* buffer, std::size_t& count) {
  DWORD got = 0;
  const bool read = ReadFile(file, buffer, BufferSize, &got, nullptr);
  count = got;
  return read;
}
bool Write(File file, const std::uint8_t* buffer, std::size_t count) {
  DWORD written = 0;
  return WriteFile(file, buffer, static_cast<DWORD>(count), &written, nullptr) && written == count;
}
bool Close(File file) { return CloseHandle(file); }
#else
using File = int;
bool Open(const char* name, bool writing, File& file) {
  file = writing ? open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                 : open(name, O_RDONLY | O_CLOEXEC);
  return file >= 0;
}
bool Read(File file, std::uint8_t* buffer, std::size_t& count) {
  const ssize_t got = read(file, buffer, BufferSize);
  count = got > 0 ? static_cast<std::size_t>(got) : 0;
  return got >= 0;
}
bool Write(File file, const std::uint8_t* buffer, std::size_t count) {
  return write(file, buffer, count) == static_cast<ssize_t>(count);
}
bool Close(File file) { return close(file) == 0; }
#endif

// The compiler's vector unit counts 16 bytes a step into 16-bit lanes, which
// hold a read's 256 bytes; a wider count widens every byte to it, at three
// times the cost.
std::size_t Kept(const std::uint8_t* bytes, std::size_t count) {
  std::uint16_t kept = 0;
  for (std::size_t i = 0; i < count; ++i)
    kept = static_cast<std::uint16_t>(kept + (bytes[i] < 0x7F));
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  File in;
  File out;
  if (!Open(argv[1], false, in) || !Open(argv[2], true, out))
    return 1;
  std::uint8_t buffer[BufferSize];
  std::size_t held = 0;  // kept bytes the output's buffer would hold
  for (;;) {
    std::size_t count = 0;
    if (!Read(in, buffer, count))
      return 1;
    if (count == 0)
      break;
    held += Kept(buffer, count);
    for (; held > BufferSize; held -= BufferSize)
      if (!Write(out, buffer, BufferSize))
        return 1;
  }
  if (held > 0 && !Write(out, buffer, held))
    return 1;
  return Close(out) && Close(in) ? 0 : 1;
}
