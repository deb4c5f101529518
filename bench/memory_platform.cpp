// A platform whose one input file is a block of memory and whose output is
// dropped, so that a benchmark of the filters measures only the per-byte path.
#include "memory_platform.h"

#include <algorithm>

#include "ask_processor.h"
#include "platform.h"

namespace {

const std::vector<std::uint8_t>* Input = nullptr;
std::size_t InputPosition = 0;

}  // namespace

void UseMemoryInput(const std::vector<std::uint8_t>& input) {
  Input = &input;
  InputPosition = 0;
}

namespace platform {

void Start() {}
Handle StandardHandle(Standard which) { return static_cast<Handle>(which); }

std::uint16_t OpenRead(const std::string&, Handle& handle) {
  InputPosition = 0;
  handle = 3;
  return 0;
}

std::uint16_t CreateWrite(const std::string&, Handle& handle) {
  handle = 4;
  return 0;
}

std::uint16_t Read(Handle, std::uint8_t* buffer, std::int32_t size, std::int32_t& received) {
  const std::size_t count = std::min(static_cast<std::size_t>(size), Input->size() - InputPosition);
  std::copy_n(Input->begin() + static_cast<std::ptrdiff_t>(InputPosition), count, buffer);
  InputPosition += count;
  received = static_cast<std::int32_t>(count);
  return 0;
}

std::int32_t Write(Handle, const std::uint8_t*, std::int32_t size) { return size; }
bool ShortWriteAccepted(Handle) { return false; }
std::uint16_t Close(Handle) { return 0; }
std::optional<std::u16string> CommandLine() { return std::nullopt; }
std::uintptr_t ReportedAddress(std::uintptr_t address) { return address; }
Cpuid ProcessorIdentification() noexcept { return AskProcessor(); }

}  // namespace platform
