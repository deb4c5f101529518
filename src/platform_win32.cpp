// 32-bit Windows console. Files are opened with the sharing mode that lets
// others only read them, so the system itself keeps a file that the program
// reads or writes from being written by anyone else, the program included.
//
// Names travel in UTF-16, the system's own form: the command line is taken
// wide and carried as UTF-8 inside the program, and turned back for the
// system only when a file is opened. The narrow calls would put each name
// through the ANSI code page, which turns a character it lacks into a
// look-alike and so names another file.
#include "platform_win32.h"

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

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(std::string& bytes, char32_t point) {
  const auto byte = [&](char32_t value) { bytes += static_cast<char>(value); };
  if (point < 0x80) {
    byte(point);
  } else if (point < 0x800) {
    byte(0xC0 | point >> 6);
    byte(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    byte(0xE0 | point >> 12);
    byte(0x80 | (point >> 6 & 0x3F));
    byte(0x80 | (point & 0x3F));
  } else {
    byte(0xF0 | point >> 18);
    byte(0x80 | (point >> 12 & 0x3F));
    byte(0x80 | (point >> 6 & 0x3F));
    byte(0x80 | (point & 0x3F));
  }
}

void AppendUtf16(std::wstring& wide, char32_t point) {
  if (point < 0x10000) {
    wide += static_cast<wchar_t>(point);
  } else {
    wide += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
    wide += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
  }
}

// The length of the UTF-8 sequence that a byte starts; 0 for a byte that
// cannot start one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if (lead < 0xC0)
    return 0;  // a continuation byte
  if (lead < 0xE0)
    return 2;
  if (lead < 0xF0)
    return 3;
  return lead < 0xF8 ? 4 : 0;
}

// The least code point a sequence of each length may carry: a smaller one
// in that length is an overlong form.
constexpr char32_t LeastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
constexpr char32_t LastCodePoint = 0x10FFFF;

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
// the path longer than a file system holds is refused as too long a name
// before the system sees it, so that the answer is the same whether or not
// the system takes long paths (Wine would call it a missing file).
std::uint16_t OpenFile(const std::string& name, DWORD access, DWORD disposition,
                       platform::Handle& handle) {
  std::optional<std::wstring> wide = platform::win32::Utf16FromUtf8(name);
  if (!wide)
    return ErrorNumber(ERROR_INVALID_NAME);
  std::replace(wide->begin(), wide->end(), L'/', L'\\');
  if (ComponentTooLong(*wide))
    return ErrorNumber(ERROR_FILENAME_EXCED_RANGE);
  return Opened(CreateFileW(wide->c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr),
                handle);
}

}  // namespace

namespace platform {

std::string win32::Utf8FromUtf16(std::wstring_view wide) {
  std::string bytes;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t point = wide[i];
    if (IsHighSurrogate(point) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1]))
      point = 0x10000 + ((point - 0xD800) << 10) + (wide[++i] - 0xDC00);
    AppendUtf8(bytes, point);
  }
  return bytes;
}

std::optional<std::wstring> win32::Utf16FromUtf8(std::string_view bytes) {
  std::wstring wide;
  bool afterHigh = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = SequenceLength(lead);
    if (length == 0 || bytes.size() - i < length)
      return std::nullopt;
    // The lead byte's own bits lie below its run of leading ones and the 0 after it.
    char32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80)
        return std::nullopt;
      point = point << 6 | (next & 0x3F);
    }
    if (point < LeastOfLength[length] || point > LastCodePoint)
      return std::nullopt;
    // Utf8FromUtf16 writes a whole pair as one character: the pair's two
    // halves written apart are another spelling of that name.
    if (afterHigh && IsLowSurrogate(point))
      return std::nullopt;
    afterHigh = IsHighSurrogate(point);
    AppendUtf16(wide, point);
    i += length;
  }
  return wide;
}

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

std::optional<std::string> CommandLine() { return win32::Utf8FromUtf16(GetCommandLineW()); }

void EndProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

Cpuid ProcessorIdentification() noexcept { return AskProcessor(); }

std::uintptr_t ReportedAddress(std::uintptr_t address) { return address; }

}  // namespace platform
