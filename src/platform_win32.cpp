// 32-bit Windows console. Files are opened with the sharing mode that lets
// others only read them, so the system itself keeps a file that the program
// reads or writes from being written by anyone else, the program included.
#include <windows.h>

#include <algorithm>

#include "ask_processor.h"
#include "ioerrors.h"
#include "platform.h"

namespace {

struct CodeMapping {
  DWORD code;
  std::uint16_t number;
};

// Windows system error codes onto I/O error numbers, where a code does not
// keep its own number (cut to 16 bits).
constexpr CodeMapping CodeTable[] = {
    {ERROR_SHARING_VIOLATION, ioerr::AccessDenied},
    {ERROR_DIR_NOT_EMPTY, ioerr::AccessDenied},
    {ERROR_ALREADY_EXISTS, ioerr::AccessDenied},
    {ERROR_DISK_FULL, ioerr::DiskFull},
    {ERROR_FILENAME_EXCED_RANGE, ioerr::InvalidFilename},
};
// The device errors from "write protected" to "general failure" become 150 to 162.
constexpr DWORD DeviceErrorOffset = 131;

std::uint16_t ErrorNumber(DWORD code) {
  if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE)
    return static_cast<std::uint16_t>(code + DeviceErrorOffset);
  for (const CodeMapping& mapping : CodeTable)
    if (mapping.code == code)
      return mapping.number;
  return static_cast<std::uint16_t>(code & 0xFFFF);
}

std::uint16_t LastError() { return ErrorNumber(GetLastError()); }

std::string NativeName(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

HANDLE ToWin32(platform::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

platform::Handle FromWin32(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
    return platform::NoHandle;
  return reinterpret_cast<platform::Handle>(handle);
}

std::uint16_t Opened(HANDLE handle, platform::Handle& result) {
  if (handle == INVALID_HANDLE_VALUE)
    return LastError();
  result = FromWin32(handle);
  return 0;
}

}  // namespace

namespace platform {

std::uint16_t ErrorNumberOf(std::uint32_t code) { return ErrorNumber(code); }

void Start() {}

Handle StandardHandle(Standard which) {
  static constexpr DWORD Ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  return FromWin32(GetStdHandle(Ids[static_cast<int>(which)]));
}

std::uint16_t OpenRead(const std::string& name, Handle& handle) {
  return Opened(CreateFileA(NativeName(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                handle);
}

std::uint16_t CreateWrite(const std::string& name, Handle& handle) {
  return Opened(CreateFileA(NativeName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                handle);
}

std::uint16_t Read(Handle handle, std::uint8_t* buffer, std::int32_t size, std::int32_t& received) {
  DWORD count = 0;
  if (!ReadFile(ToWin32(handle), buffer, static_cast<DWORD>(size), &count, nullptr)) {
    const DWORD code = GetLastError();
    if (code != ERROR_BROKEN_PIPE)
      return ErrorNumber(code);
    count = 0;
  }
  received = static_cast<std::int32_t>(count);
  return 0;
}

std::int32_t Write(Handle handle, const std::uint8_t* buffer, std::int32_t size) {
  DWORD count = 0;
  const bool succeeded =
      WriteFile(ToWin32(handle), buffer, static_cast<DWORD>(size), &count, nullptr) != FALSE;
  return WriteResult(succeeded, count);
}

bool ShortWriteAccepted(Handle handle) {
  DWORD mode = 0;
  const bool console =
      GetFileType(ToWin32(handle)) == FILE_TYPE_CHAR && GetConsoleMode(ToWin32(handle), &mode);
  return ShortWriteComplete(console, console ? GetConsoleOutputCP() : 0);
}

std::uint16_t Close(Handle handle) { return CloseHandle(ToWin32(handle)) ? 0 : LastError(); }

std::optional<std::string> CommandLine() { return std::string(GetCommandLineA()); }

void EndProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

Cpuid ProcessorIdentification() noexcept { return AskProcessor(); }

std::uintptr_t ReportedAddress(std::uintptr_t address) { return address; }

}  // namespace platform
