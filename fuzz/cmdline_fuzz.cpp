// The argument scan and the Windows command-line splitter: no fault on any
// input, no double quote survives a split, and a request that validation
// accepts always has both paths and one of the three letters.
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
  const std::vector<std::string> split = SplitCommandLine(text);
  for (const std::string& argument : split)
    if (argument.find('"') != std::string::npos)
      std::abort();
  ScanArguments(split);
  CheckRequest();
  return 0;
}
