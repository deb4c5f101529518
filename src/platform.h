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
//
// While the run has a file open, any other open of it, by this run or by
// another process, may only read it: a read open of a file that is open for
// writing, and a write open of a file that is open at all, fail with
// AccessDenied, the file left as it was. Windows keeps the rule against every
// program; elsewhere it holds between runs of this program and against
// programs that take advisory locks, and within a run for the same bytes
// under any name, device or mount.
std::uint16_t OpenRead(const std::string& name, Handle& handle);
std::uint16_t CreateWrite(const std::string& name, Handle& handle);
// A closed pipe on the other end counts as end of data: received is 0.
std::uint16_t Read(Handle handle, std::uint8_t* buffer, std::int32_t size, std::int32_t& received);
// 0 once the platform took all size bytes; a write that fails, or that ends
// short where the platform counts that as final, is DiskFull. Each platform
// says which short writes are complete.
std::uint16_t Write(Handle handle, const std::uint8_t* buffer, std::int32_t size);
std::uint16_t Close(Handle handle);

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
