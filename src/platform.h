// The one seam between the program and the operating system: files, the
// standard handles, the command line and code addresses. Each platform has
// one file implementing it, which also holds that platform's error table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using Handle = std::intptr_t;
inline constexpr Handle NoHandle = -1;

enum class Standard : std::uint8_t { Input, Output, Error };

// Called once before any stream is used.
void Start();

// NoHandle when the process was started with that stream closed.
Handle StandardHandle(Standard which);

// These return 0 on success or an I/O error number.
std::uint16_t OpenRead(const std::string& name, Handle& handle);
std::uint16_t CreateWrite(const std::string& name, Handle& handle);
// A closed pipe on the other end counts as end of data: received is 0.
std::uint16_t Read(Handle handle, std::uint8_t* buffer, std::int32_t size, std::int32_t& received);
std::uint16_t Close(Handle handle);

// The number of bytes the platform accepted, or -1 when the write failed.
std::int32_t Write(Handle handle, const std::uint8_t* buffer, std::int32_t size);
// Some consoles report fewer bytes than they were given for a complete write.
bool ShortWriteAccepted(Handle handle);

// A console with one of these output code pages counts what it wrote in its
// own units, not in bytes: a short write to it is complete.
constexpr bool ShortWriteCompleteOnCodePage(std::uint32_t codePage) {
  switch (codePage) {
    case 1200:   // UTF-16 little endian
    case 1201:   // UTF-16 big endian
    case 12000:  // UTF-32 little endian
    case 12001:  // UTF-32 big endian
    case 65000:  // UTF-7
    case 65001:  // UTF-8
      return true;
    default: return false;
  }
}

// On a console, a short write is complete only with one of those code pages;
// anything else that is not a console takes a short write as it is.
constexpr bool ShortWriteComplete(bool console, std::uint32_t codePage) {
  return console && ShortWriteCompleteOnCodePage(codePage);
}

// What Write returns from what the system reported: a failed write counts as
// failed whatever it counted, so that no console's code page can save it.
constexpr std::int32_t WriteResult(bool succeeded, std::uint32_t counted) {
  return succeeded ? static_cast<std::int32_t>(counted) : -1;
}

// The I/O error number for one of this platform's own error codes (errno, or
// a Windows system error code): the translation every failed call goes through.
std::uint16_t ErrorNumberOf(std::uint32_t code);

// The whole command line as one UTF-16 string, where the platform hands it
// over that way; otherwise the program takes the argument vector as it is.
std::optional<std::u16string> CommandLine();

// Ends the process with this status, its streams already closed. Windows'
// C runtime would look for the .NET runtime's library on the way out, which
// costs a run under Wine a quarter of a millisecond; the program needs
// nothing that the C runtime's exit does.
[[noreturn]] void EndProcess(int status);

// CPUID's answers to leaves 1 and 7 (subleaf 0) on an x86 processor, for
// the choice of kernels; all 0 from any other processor, from one without
// CPUID, and for a leaf that the processor does not have.
struct Cpuid {
  std::uint32_t leaf1Ecx = 0;
  std::uint32_t leaf1Edx = 0;
  std::uint32_t leaf7Ebx = 0;
  std::uint32_t leaf7Ecx = 0;
};
Cpuid ProcessorIdentification() noexcept;

// A code address as the failure report prints it.
std::uintptr_t ReportedAddress(std::uintptr_t address);

}  // namespace platform
