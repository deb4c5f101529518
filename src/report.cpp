#include "report.h"

#include <cstdio>

#include "ioerrors.h"
#include "textio.h"

namespace {

const ioerr::Entry* Find(std::uint16_t number) {
  for (const ioerr::Entry& entry : ioerr::Catalogue)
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
  const ioerr::Entry* entry = Find(number);
  return entry != nullptr ? entry->errorClass : ioerr::InOutError;
}

std::string ErrorMessage(std::uint16_t number) {
  if (const ioerr::Entry* entry = Find(number))
    return std::string(entry->message);
  char text[40];
  (void)std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", number);
  return text;
}

std::vector<std::string> ReportLines(const IoError& error) {
  std::vector<std::string> lines;
  lines.push_back("An unhandled exception occurred at " + Place(error.frames[0]) + ":");
  lines.push_back(std::string(ErrorClass(error.number)) + ": " + ErrorMessage(error.number));
  for (int i = 0; i < error.frameCount; ++i)
    lines.push_back("  " + Place(error.frames[static_cast<std::size_t>(i)]));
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
