// The SSE2 forms, 16 bytes a vector, and the SSSE3 one of Symbols, which
// packs the kept bytes of a vector by one shuffle.
#include "byte_rules.h"
#include "kernels_x86.h"

#if TEXTCONV_X86
// The 32-bit build stays runnable on processors without SSE2: only these
// forms use it, and only after the processor has reported it.
#if defined(__i386__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif
namespace kernel::x86 {
namespace {

__m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
void Store(std::uint8_t* at, __m128i bytes) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
}
__m128i Each(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }

bool HoldsEnd(__m128i bytes) { return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, Each(CtrlZ))) != 0; }

// 0xFF in each byte from low to high, 0 elsewhere, for a range of at most
// 127 values: moved to start at the least signed byte, the range is what
// one signed comparison tells apart.
__m128i InRange(__m128i bytes, std::uint8_t low, std::uint8_t high) {
  const __m128i moved = _mm_add_epi8(bytes, Each(static_cast<std::uint8_t>(0x80 - low)));
  return _mm_cmplt_epi8(moved, Each(static_cast<std::uint8_t>(0x80 + (high - low) + 1)));
}

constexpr std::size_t Vectors = BlockSize / 16;

Bits Mask(__m128i bytes, std::size_t vector) {
  return Bits{static_cast<std::uint32_t>(_mm_movemask_epi8(bytes))} << (16 * vector);
}

// A block's mask of movemask's order, back as 0xFF or 0 a byte: each byte
// of the word 8 times, then each of those its own bit.
void SpreadBits(Bits bits, __m128i (&spread)[Vectors]) {
#if defined(__x86_64__)
  const __m128i word = _mm_cvtsi64_si128(static_cast<long long>(bits));
#else
  const __m128i word = _mm_cvtsi32_si128(static_cast<int>(bits));
#endif
  const __m128i twice = _mm_unpacklo_epi8(word, word);
  const __m128i fourTimes[2] = {_mm_unpacklo_epi16(twice, twice), _mm_unpackhi_epi16(twice, twice)};
  const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
#pragma GCC unroll 4
  for (std::size_t v = 0; v < Vectors; ++v) {
    const __m128i four = fourTimes[v / 2];
    const __m128i eightTimes =
        v % 2 == 0 ? _mm_unpacklo_epi32(four, four) : _mm_unpackhi_epi32(four, four);
    spread[v] = _mm_cmpeq_epi8(_mm_and_si128(eightTimes, bit), bit);
  }
}

// Sentence case of a block. Period before each byte is a carry chain: a
// mark sets it, a letter clears it, any other byte passes it on. With the
// masks of letters and marks, adding the marks to the bytes that are not
// letters carries exactly so, one bit a byte, and the sum's bits against
// those of its two terms give the carry into each bit.
bool CapitalizeBlock(const std::uint8_t* in, std::uint8_t* out, bool period) {
  __m128i bytes[Vectors];
  __m128i letters[Vectors];
  Bits letterBits = 0;
  Bits markBits = 0;
#pragma GCC unroll 4
  for (std::size_t v = 0; v < Vectors; ++v) {
    bytes[v] = Load(in + 16 * v);
    letters[v] = InRange(_mm_or_si128(bytes[v], Each(0x20)), 'a', 'z');
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes[v], Each('.')), _mm_cmpeq_epi8(bytes[v], Each('!'))),
        _mm_cmpeq_epi8(bytes[v], Each('?')));
    letterBits |= Mask(letters[v], v);
    markBits |= Mask(marks, v);
  }
  const Bits others = ~letterBits;
  Bits total = 0;
  const unsigned char carried = AddWithCarry(period, others, markBits, total);
  __m128i periods[Vectors];
  SpreadBits(total ^ others ^ markBits, periods);
#pragma GCC unroll 4
  for (std::size_t v = 0; v < Vectors; ++v) {
    const __m128i caseBit = _mm_and_si128(letters[v], Each(0x20));
    // Every letter lowered, then those that begin a sentence raised.
    const __m128i lowered = _mm_or_si128(bytes[v], caseBit);
    Store(out + 16 * v, _mm_xor_si128(lowered, _mm_and_si128(periods[v], caseBit)));
  }
  return carried != 0;
}

// The byte is stored either way and the output moves on only when it is
// kept, so that random text costs no mispredicted branches.
[[gnu::always_inline]] inline void Compact(std::uint8_t Ch, bool keep, std::uint8_t* out,
                                           std::size_t& written) {
  out[written] = Ch;
  written += keep;
}

// Unrolled: as a loop of its own, the 16 steps ran at half the speed. Each
// byte's flag comes from the block's mask of kept bytes, in a register: a
// table of flags, a second load for every byte, was measured 40 % slower.
std::size_t Compact16(const std::uint8_t* in, std::uint8_t* out, unsigned writtenMask) {
  std::size_t written = 0;
#pragma GCC unroll 16
  for (unsigned i = 0; i < 16; ++i) Compact(in[i], (writtenMask >> i) & 1, out, written);
  return written;
}

// A bit for each of the 16 bytes that Symbols writes.
unsigned WrittenMask(__m128i bytes) {
  return static_cast<unsigned>(_mm_movemask_epi8(InRange(bytes, 0, 0x7E)));
}

bool BlockHoldsEnd(const std::uint8_t* in) {
  __m128i ends = _mm_setzero_si128();
#pragma GCC unroll 4
  for (std::size_t v = 0; v < Vectors; ++v)
    ends = _mm_or_si128(ends, _mm_cmpeq_epi8(Load(in + 16 * v), Each(CtrlZ)));
  return _mm_movemask_epi8(ends) != 0;
}

}  // namespace

namespace sse2 {

std::size_t Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = Load(in + i);
    if (HoldsEnd(bytes))
      break;
    const __m128i lower = InRange(bytes, 'a', 'z');
    Store(out + i, _mm_sub_epi8(bytes, _mm_and_si128(lower, Each(0x20))));
  }
  return UpperRest(in, i, n, out);
}

// Sixteen kept bytes are copied whole; a block with any dropped byte is
// compacted a byte at a time, and so are the last few bytes.
SymbolsResult Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0;
  std::size_t written = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = Load(in + i);
    if (HoldsEnd(bytes))
      break;
    const unsigned writtenMask = WrittenMask(bytes);
    if (writtenMask == 0xFFFF) {
      Store(out + written, bytes);
      written += 16;
    } else {
      written += Compact16(in + i, out + written, writtenMask);
    }
  }
  return SymbolsRest(in, i, n, out, written);
}

CapitalizeResult Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool period) {
  std::size_t i = 0;
  for (; i + BlockSize <= n && !BlockHoldsEnd(in + i); i += BlockSize)
    period = CapitalizeBlock(in + i, out + i, period);
  return CapitalizeRest(in, i, n, out, period);
}

}  // namespace sse2

// Symbols packs the bytes it writes of each half of a vector by one shuffle, whose
// places a table gives for the half's 8 bits of the kept mask; the halves
// are stored one after the other. Every step of a span is packed so, without
// a branch, unless the span keeps all its bytes or none: a branch on each
// step, where accented text has a dropped byte in every third or so, was
// mispredicted so often that it cost three times the packing. Prose has long
// stretches that keep all, English, or none, other scripts.
namespace ssse3 {
namespace {

// Plain arrays: the 32-bit build called std::array's operator[] out of line
// from these forms, compiled for other instructions than it.
struct Packings {
  // Byte j of places[half][mask] is the place in the vector of the mask's
  // (j+1)th set bit, in the low half or the high one.
  std::uint64_t places[2][256];
  std::uint8_t counts[256];
};

constexpr Packings MakePackings() {
  Packings packings{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned count = 0;
    std::uint64_t places = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if ((mask >> bit & 1) != 0)
        places |= std::uint64_t{bit} << (8 * count++);
    packings.places[0][mask] = places;
    packings.places[1][mask] = places + 0x0808080808080808;
    packings.counts[mask] = static_cast<std::uint8_t>(count);
  }
  return packings;
}

alignas(64) constexpr Packings Packing = MakePackings();

__m128i Places(unsigned half, unsigned mask) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&Packing.places[half][mask]));
}

// Stores the kept bytes packed, and 16 bytes at most, at out; returns how
// many it kept.
[[gnu::target("ssse3")]] std::size_t Pack16(__m128i bytes, unsigned writtenMask,
                                            std::uint8_t* out) {
  const unsigned low = writtenMask & 0xFF;
  const unsigned high = writtenMask >> 8;
  const __m128i packed =
      _mm_shuffle_epi8(bytes, _mm_unpacklo_epi64(Places(0, low), Places(1, high)));
  const std::size_t lowWritten = Packing.counts[low];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + lowWritten),
                   _mm_unpackhi_epi64(packed, packed));
  return lowWritten + Packing.counts[high];
}

}  // namespace

// The first pass keeps to vectors: the least and the greatest byte of the
// whole steps tell whether they keep any or all, and a 0x1A shows in their
// comparisons, gathered. A span that holds one, the last of an input that
// has one, is done again up to it, a byte at a time.
[[gnu::target("ssse3")]] SymbolsResult Symbols(const std::uint8_t* in, std::size_t n,
                                               std::uint8_t* out) {
  const std::size_t whole = n / 16 * 16;
  __m128i ends = _mm_setzero_si128();
  __m128i least = Each(0xFF);
  __m128i greatest = _mm_setzero_si128();
  for (std::size_t i = 0; i < whole; i += 16) {
    const __m128i bytes = Load(in + i);
    ends = _mm_or_si128(ends, _mm_cmpeq_epi8(bytes, Each(CtrlZ)));
    least = _mm_min_epu8(least, bytes);
    greatest = _mm_max_epu8(greatest, bytes);
  }
  if (_mm_movemask_epi8(ends) != 0) [[unlikely]]
    return scalar::Symbols(in, n, out);
  std::size_t written = 0;
  if (WrittenMask(greatest) == 0xFFFF) {
    for (; written < whole; written += 16) Store(out + written, Load(in + written));
  } else if (WrittenMask(least) != 0) {
    for (std::size_t i = 0; i < whole; i += 16) {
      const __m128i bytes = Load(in + i);
      written += Pack16(bytes, WrittenMask(bytes), out + written);
    }
  }
  return SymbolsRest(in, whole, n, out, written);
}

}  // namespace ssse3
}  // namespace kernel::x86
#if defined(__i386__)
#pragma GCC pop_options
#endif
#endif
