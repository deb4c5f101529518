#include "report.h"

#include <cstdio>

namespace {

struct Entry {
  std::uint16_t number;
  std::string_view errorClass;
  std::string_view message;
};

constexpr std::string_view InOutError = "EInOutError";

constexpr Entry Messages[] = {
    {1, "EOutOfMemory", "Out of memory"},
    {2, InOutError, "File not found"},
    {3, InOutError, "Invalid filename"},
    {4, InOutError, "Too many open files"},
    {5, InOutError, "Access denied"},
    {6, InOutError, "Invalid file handle"},
    {15, InOutError, "Invalid drive specified"},
    {100, InOutError, "Read past end of file"},
    {101, InOutError, "Disk Full"},
    {102, InOutError, "File not assigned"},
    {103, InOutError, "File not open"},
    {104, InOutError, "File not open for input"},
    {105, InOutError, "File not open for output"},
    {106, InOutError, "Invalid input"},
    {203, "EOutOfMemory", "Out of memory"},
    {204, "EInvalidPointer", "Invalid pointer operation"},
};

const Entry* Find(std::uint16_t number) {
  for (const Entry& entry : Messages)
    if (entry.number == number)
      return &entry;
  return nullptr;
}

// Frames hold return addresses, which point just past the call. Bit 0 is
// cleared first (Thumb code sets it in every return address), then one byte
// back: no instruction set has a call shorter than two bytes, so the place is
// inside the call and maps to the calling line rather than to what follows.
std::string Place(std::uintptr_t returnAddress) {
  const std::uintptr_t call = (returnAddress & ~std::uintptr_t{1}) - 1;
  char text[24];
  (void)std::snprintf(text, sizeof text, "$%08llX",
                      static_cast<unsigned long long>(platform::ReportedAddress(call)));
  return text;
}

}  // namespace

std::string_view ErrorClass(std::uint16_t number) {
  const Entry* entry = Find(number);
  return entry != nullptr ? entry->errorClass : InOutError;
}

std::string ErrorMessage(std::uint16_t number) {
  if (const Entry* entry = Find(number))
    return std::string(entry->message);
  char text[40];
  (void)std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", number);
  return text;
}

std::vector<std::string> ReportLines(const IoError& error) {
  std::vector<std::string> lines;
  lines.push_back("An unhandled exception occurred at " + Place(error.Frames[0]) + ":");
  lines.push_back(std::string(ErrorClass(error.Number)) + ": " + ErrorMessage(error.Number));
  for (int i = 0; i < error.FrameCount; ++i)
    lines.push_back("  " + Place(error.Frames[static_cast<std::size_t>(i)]));
  lines.emplace_back();
  return lines;
}

void ReportFailure(const IoError& error) noexcept {
  try {
    for (const std::string& line : ReportLines(error)) {
      StdErr.WriteString(line);
      StdErr.WriteLineEnd();
    }
  } catch (...) {
    // Nowhere is left to tell of it; the exit status still says it failed.
  }
}
