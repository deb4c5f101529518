// Names between UTF-16, as Windows holds them, and the bytes the program
// carries them in. Nothing here asks the system, so every host tests it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// UTF-8, generalised so that an unpaired surrogate becomes the three bytes
// its code point would take: every UTF-16 string, valid or not, comes back
// exactly from Utf16FromUtf8.
std::string Utf8FromUtf16(std::u16string_view wide);

// Nothing when the bytes are not what Utf8FromUtf16 gives: a stray or
// missing continuation byte, an overlong form, a code point past U+10FFFF,
// or the two halves of a surrogate pair written apart.
std::optional<std::u16string> Utf16FromUtf8(std::string_view bytes);
