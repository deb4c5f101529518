// 32-bit Windows console. Files are opened with the sharing mode that lets
// others only read them, so the system itself keeps a file that the program
// reads or writes from being written by anyone else, the program included.
//
// Names travel in UTF-16, the system's own form: the command line is taken
// wide, split into words and each carried as UTF-8 inside the program, and
// turned back for the system only when a file is opened. The narrow calls
// would put each name through the ANSI code page, which turns a character it
// lacks into a look-alike and so names another file.
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "ask_processor.h"
#include "ioerrors.h"
#include "platform.h"
#include "wide_names.h"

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

// Windows' file systems take up to 255 UTF-16 units in one part of a path.
constexpr std::size_t LongestComponent = 255;

bool ComponentTooLong(const std::wstring& path) {
  std::size_t run = 0;
  for (const wchar_t unit : path) {
    run = unit == L'\\' ? 0 : run + 1;
    if (run > LongestComponent)
      return true;
  }
  return false;
}

// The name that a file system will be given: the system first puts the
// current folder in front, resolves "." and ".." and drops the last part's
// trailing dots and spaces, as GetFullPathNameW shows; one that begins with
// \\?\ it takes as it is. False, with the system's error, when it cannot
// resolve the name.
bool NameToOpen(const std::wstring& name, std::wstring& opened) {
  if (name.starts_with(L"\\\\?\\")) {
    opened = name;
    return true;
  }
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0)
    return false;
  opened.assign(size, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), size, opened.data(), nullptr);
  opened.resize(length);
  return length != 0;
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

// Bytes that no UTF-16 name gives are refused as an invalid name. A part of
// the resolved name longer than a file system holds is refused as too long a
// name before the system sees it, so that the answer is the same whether or
// not the system takes long paths (Wine would call it a missing file).
std::uint16_t OpenFile(const std::string& name, DWORD access, DWORD disposition,
                       platform::Handle& handle) {
  const std::optional<std::u16string> units = Utf16FromUtf8(name);
  if (!units)
    return ErrorNumber(ERROR_INVALID_NAME);
  std::wstring wide(units->begin(), units->end());
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  std::wstring opened;
  if (!NameToOpen(wide, opened))
    return LastError();
  if (ComponentTooLong(opened))
    return ErrorNumber(ERROR_FILENAME_EXCED_RANGE);
  return Opened(CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                handle);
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
  return OpenFile(name, GENERIC_READ, OPEN_EXISTING, handle);
}

std::uint16_t CreateWrite(const std::string& name, Handle& handle) {
  return OpenFile(name, GENERIC_WRITE, CREATE_ALWAYS, handle);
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

std::optional<std::u16string> CommandLine() {
  const std::wstring_view line = GetCommandLineW();
  return std::u16string(line.begin(), line.end());
}

void EndProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

Cpuid ProcessorIdentification() noexcept { return AskProcessor(); }

std::uintptr_t ReportedAddress(std::uintptr_t address) { return address; }

}  // namespace platform
