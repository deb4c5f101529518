// The byte rules of the three modes as a plain model, written apart from the
// program's own code, for the unit tests, the end-to-end tests and the
// fuzzers alike.
#pragma once

#include <string>
#include <string_view>

namespace model {

inline bool Dropped(unsigned char byte) { return byte >= 0x7F; }

// What a mode makes of these bytes, with no end rule: every byte is
// converted, 0x1A too. Sentence case goes on from sentenceStart and leaves
// it as the last byte left it.
inline std::string Apply(std::string_view text, char mode, bool& sentenceStart) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const bool upper = b >= 'A' && b <= 'Z';
    const bool lower = b >= 'a' && b <= 'z';
    if (mode == 'U') {
      out += lower ? static_cast<char>(b - 32) : c;
    } else if (mode == 'R') {
      if (!Dropped(b))
        out += c;
    } else if (b == '.' || b == '!' || b == '?') {
      sentenceStart = true;
      out += c;
    } else if (upper || lower) {
      out += static_cast<char>(sentenceStart ? (lower ? b - 32 : b) : (upper ? b + 32 : b));
      sentenceStart = false;
    } else {
      out += c;
    }
  }
  return out;
}

// What a run in this mode writes for an input file: its bytes up to the
// first 0x1A, converted.
inline std::string Converted(std::string_view input, char mode) {
  bool sentenceStart = true;
  return Apply(input.substr(0, input.find('\x1A')), mode, sentenceStart);
}

}  // namespace model
