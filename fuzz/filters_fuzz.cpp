// The three filters, run through the real streams over data that arrives in
// chunks of random sizes, against a plain model of the byte rules and of the
// platform calls that single-byte stream operations make.
// Input: a mode byte, four chunk-size bytes, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "call_model.h"
#include "convert.h"
#include "fake_platform.h"

namespace {

std::string Model(const std::string& text, char mode) {
  std::string out;
  bool sentenceStart = true;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1A)
      break;
    const bool upper = b >= 'A' && b <= 'Z';
    const bool lower = b >= 'a' && b <= 'z';
    if (mode == 'U') {
      out += lower ? static_cast<char>(b - 32) : c;
    } else if (mode == 'R') {
      if (b < 127)
        out += c;
    } else if (b == '.' || b == '!' || b == '?') {
      sentenceStart = true;
      out += c;
    } else if (upper || lower) {
      const bool wantUpper = sentenceStart;
      out += static_cast<char>(wantUpper ? (lower ? b - 32 : b) : (upper ? b + 32 : b));
      sentenceStart = false;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5)
    return 0;
  const char mode = "CRU"[data[0] % 3];
  fake::State& state = fake::Reset();
  for (std::size_t i = 1; i < 5; ++i)
    state.readChunks.push_back(data[i] % 64 == 0 ? 256 : data[i] % 64);
  const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
  state.files["in"] = fake::ToBytes(text);
  DoConvert("in", "out", mode);
  const fake::Bytes& out = state.files["out"];
  if (std::string(out.begin(), out.end()) != Model(text, mode))
    std::abort();
  if (state.calls != model::FilterCalls(text, state.readChunks, mode, "in", "out"))
    std::abort();
  return 0;
}
