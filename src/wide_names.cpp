#include "wide_names.h"

#include <cstddef>

namespace {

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

void AppendUtf16(std::u16string& wide, char32_t point) {
  if (point < 0x10000) {
    wide += static_cast<char16_t>(point);
  } else {
    wide += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
    wide += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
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

}  // namespace

std::string Utf8FromUtf16(std::u16string_view wide) {
  std::string bytes;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t point = wide[i];
    if (IsHighSurrogate(point) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1]))
      point = 0x10000 + ((point - 0xD800) << 10) + (wide[++i] - 0xDC00);
    AppendUtf8(bytes, point);
  }
  return bytes;
}

std::optional<std::u16string> Utf16FromUtf8(std::string_view bytes) {
  std::u16string wide;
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
