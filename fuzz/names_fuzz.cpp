// Names both ways: every UTF-16 string comes back unchanged from the bytes
// it is carried in, and every byte string is either refused or the bytes its
// UTF-16 gives back. The input is read as bytes, and as UTF-16 units, two
// bytes each, low byte first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "wide_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string wide;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    wide += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  if (Utf16FromUtf8(Utf8FromUtf16(wide)) != wide)
    std::abort();

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const std::optional<std::u16string> back = Utf16FromUtf8(bytes);
      back && Utf8FromUtf16(*back) != bytes)
    std::abort();
  return 0;
}
