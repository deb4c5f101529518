// The argument scan and the Windows command-line splitter: no fault on any
// input, no double quote survives a split, and a request that validation
// accepts always has both paths and one of the three letters. The input is
// an argument vector as bytes, and a command line as UTF-16 units, two bytes
// each, low byte first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline.h"

namespace {

void CheckRequest() {
  if (RequestValid() &&
      (InputFile.empty() || OutputFile.empty() || (Flag != 'C' && Flag != 'R' && Flag != 'U')))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // As an argument vector: NUL bytes separate the arguments.
  std::vector<std::string> arguments(1);
  for (const char c : text) {
    if (c == '\0')
      arguments.emplace_back();
    else
      arguments.back() += c;
  }
  ScanArguments(arguments);
  CheckRequest();

  // As one Windows command line.
  std::u16string line;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    line += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  for (const std::u16string& word : SplitCommandLine(line))
    if (word.find(u'"') != std::u16string::npos)
      std::abort();
  ScanArguments(ArgumentsFromLine(line));
  CheckRequest();
  return 0;
}
