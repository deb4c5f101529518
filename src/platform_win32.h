// What the Windows platform file keeps of a name between the system's UTF-16
// and the program's bytes; declared here for its tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// UTF-8, generalised so that an unpaired surrogate becomes the three bytes
// its code point would take: every string the system hands over, valid
// UTF-16 or not, comes back exactly from Utf16FromUtf8.
std::string Utf8FromUtf16(std::wstring_view wide);

// Nothing when the bytes are not what Utf8FromUtf16 gives: a stray or
// missing continuation byte, an overlong form, a code point past U+10FFFF,
// or the two halves of a surrogate pair written apart.
std::optional<std::wstring> Utf16FromUtf8(std::string_view bytes);

}  // namespace platform::win32
