// The filters' byte rules over spans: the scalar reference forms, and on x86
// the same 16 to 64 bytes a step with SSE2, SSSE3, AVX2 or AVX-512.
#include "convert_kernels.h"

#include "byte_rules.h"
#include "platform.h"

#if TEXTCONV_X86_KERNELS
#include <immintrin.h>
#endif

namespace kernel {
namespace {

constexpr bool IsLetter(std::uint8_t Ch) { return LowCase(Ch) != UpCase(Ch); }
constexpr bool IsMark(std::uint8_t Ch) { return Ch == '!' || Ch == '.' || Ch == '?'; }

}  // namespace

namespace scalar {

std::size_t Upper(const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
  std::size_t i = 0;
  for (; i < n && in[i] != CtrlZ; ++i) out[i] = UpCase(in[i]);
  return i;
}

SymbolsResult Symbols(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  std::size_t written = 0;
  std::size_t i = 0;
  for (; i < n && in[i] != CtrlZ; ++i)
    if (SymbolsWrites(in[i]))
      out[written++] = in[i];
  return {i, written};
}

CapitalizeResult Capitalize(const std::uint8_t* in, std::uint8_t* out, std::size_t n, bool period) {
  std::size_t i = 0;
  for (; i < n && in[i] != CtrlZ; ++i) {
    const std::uint8_t Ch = in[i];
    if (IsMark(Ch)) {
      out[i] = Ch;
      period = true;
    } else if (IsLetter(Ch)) {
      out[i] = period ? UpCase(Ch) : LowCase(Ch);
      period = false;
    } else {
      out[i] = Ch;
    }
  }
  return {i, period};
}

}  // namespace scalar

#if TEXTCONV_X86_KERNELS
// The 32-bit build stays runnable on processors without SSE2: only these
// forms use it, and only after the processor has reported it.
#if defined(__i386__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif
namespace x86 {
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

// A block's masks fill a machine word: 64 bytes a step on x86-64, 32 on
// 32-bit x86, whose registers would hold a 64-bit mask only in halves.
using Bits = std::uintptr_t;
constexpr std::size_t BlockSize = 8 * sizeof(Bits);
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

// others + marks + carry, and its carry out. Period is that carry from one
// block into the next: as one add with carry it stays in a register, where
// two adds, each asked for its own overflow, had the 32-bit program keep it
// in memory, a tenth of the step's time.
[[gnu::always_inline]] inline unsigned char AddWithCarry(unsigned char carry, Bits others,
                                                         Bits marks, Bits& sum) {
#if defined(__x86_64__)
  unsigned long long wide = 0;
  carry = _addcarry_u64(carry, others, marks, &wide);
  sum = wide;
  return carry;
#else
  return _addcarry_u32(carry, others, marks, &sum);
#endif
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

// The last bytes of a span, or those of the step that holds its 0x1A, one
// at a time, after kept bytes already packed.
SymbolsResult Rest(const std::uint8_t* in, std::size_t from, std::size_t n, std::uint8_t* out,
                   std::size_t written) {
  const SymbolsResult rest = scalar::Symbols(in + from, n - from, out + written);
  return {from + rest.taken, written + rest.written};
}

// The case forms leave to the scalar ones the last bytes of a span, and the
// step that holds its 0x1A, at most one an input.
std::size_t UpperRest(const std::uint8_t* in, std::size_t from, std::size_t n, std::uint8_t* out) {
  return from + scalar::Upper(in + from, out + from, n - from);
}
CapitalizeResult CapitalizeRest(const std::uint8_t* in, std::size_t from, std::size_t n,
                                std::uint8_t* out, bool period) {
  const CapitalizeResult rest = scalar::Capitalize(in + from, out + from, n - from, period);
  return {from + rest.taken, rest.period};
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
  return Rest(in, i, n, out, written);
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
  return Rest(in, whole, n, out, written);
}

}  // namespace ssse3
}  // namespace x86
#if defined(__i386__)
#pragma GCC pop_options
#endif
#endif

#if TEXTCONV_X86_KERNELS
// The same steps on 32 bytes a vector: a block is two of them on x86-64 and
// one on 32-bit x86, as the machine word holds its mask, and the mask of a
// block is spread back by one shuffle a vector. Each function is compiled
// for AVX2 on its own, as clang takes no pragma for that.
namespace x86::avx2 {
namespace {

[[gnu::target("avx2")]] __m256i Load(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
[[gnu::target("avx2")]] void Store(std::uint8_t* at, __m256i bytes) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes);
}
[[gnu::target("avx2")]] __m256i Each(std::uint8_t byte) {
  return _mm256_set1_epi8(static_cast<char>(byte));
}

[[gnu::target("avx2")]] __m256i InRange(__m256i bytes, std::uint8_t low, std::uint8_t high) {
  const __m256i moved = _mm256_add_epi8(bytes, Each(static_cast<std::uint8_t>(0x80 - low)));
  return _mm256_cmpgt_epi8(Each(static_cast<std::uint8_t>(0x80 + (high - low) + 1)), moved);
}

constexpr std::size_t Vectors = BlockSize / 32;

[[gnu::target("avx2")]] Bits Mask(const __m256i (&bytes)[Vectors]) {
  Bits bits = 0;
  for (std::size_t v = 0; v < Vectors; ++v)
    bits |= Bits{static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes[v]))} << (32 * v);
  return bits;
}

[[gnu::target("avx2")]] __m256i EachWord(Bits bits) {
#if defined(__x86_64__)
  return _mm256_set1_epi64x(static_cast<long long>(bits));
#else
  return _mm256_set1_epi32(static_cast<int>(bits));
#endif
}

// A shuffle works within each 16-byte half: every half holds the whole
// word, and takes from it the two bytes of its own 16 bits, 8 times each.
[[gnu::target("avx2")]] __m256i SpreadBits(Bits bits, std::size_t vector) {
  const __m256i word = EachWord(bits);
  const __m256i picks[2] = {_mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                             2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3),
                            _mm256_setr_epi8(4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6,
                                             6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7)};
  const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  return _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(word, picks[vector]), bit), bit);
}

// As the SSE2 CapitalizeBlock.
[[gnu::target("avx2"), gnu::always_inline]] inline bool CapitalizeBlock(const std::uint8_t* in,
                                                                        std::uint8_t* out,
                                                                        bool period) {
  __m256i bytes[Vectors];
  __m256i letters[Vectors];
  __m256i marks[Vectors];
  for (std::size_t v = 0; v < Vectors; ++v) {
    bytes[v] = Load(in + 32 * v);
    letters[v] = InRange(_mm256_or_si256(bytes[v], Each(0x20)), 'a', 'z');
    marks[v] = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes[v], Each('.')),
                                               _mm256_cmpeq_epi8(bytes[v], Each('!'))),
                               _mm256_cmpeq_epi8(bytes[v], Each('?')));
  }
  const Bits others = ~Mask(letters);
  const Bits markBits = Mask(marks);
  Bits total = 0;
  const unsigned char carried = AddWithCarry(period, others, markBits, total);
  const Bits periods = total ^ others ^ markBits;
  for (std::size_t v = 0; v < Vectors; ++v) {
    const __m256i caseBit = _mm256_and_si256(letters[v], Each(0x20));
    const __m256i lowered = _mm256_or_si256(bytes[v], caseBit);
    Store(out + 32 * v,
          _mm256_xor_si256(lowered, _mm256_and_si256(SpreadBits(periods, v), caseBit)));
  }
  return carried != 0;
}

[[gnu::target("avx2")]] bool HoldsEnd(__m256i bytes) {
  return _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, Each(CtrlZ))) != 0;
}

[[gnu::target("avx2")]] bool BlockHoldsEnd(const std::uint8_t* in) {
  __m256i ends = _mm256_setzero_si256();
  for (std::size_t v = 0; v < Vectors; ++v)
    ends = _mm256_or_si256(ends, _mm256_cmpeq_epi8(Load(in + 32 * v), Each(CtrlZ)));
  return _mm256_movemask_epi8(ends) != 0;
}

}  // namespace

[[gnu::target("avx2")]] std::size_t Upper(const std::uint8_t* in, std::uint8_t* out,
                                          std::size_t n) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i bytes = Load(in + i);
    if (HoldsEnd(bytes))
      break;
    const __m256i lower = InRange(bytes, 'a', 'z');
    Store(out + i, _mm256_sub_epi8(bytes, _mm256_and_si256(lower, Each(0x20))));
  }
  return UpperRest(in, i, n, out);
}

[[gnu::target("avx2")]] CapitalizeResult Capitalize(const std::uint8_t* in, std::uint8_t* out,
                                                    std::size_t n, bool period) {
  std::size_t i = 0;
  for (; i + BlockSize <= n && !BlockHoldsEnd(in + i); i += BlockSize)
    period = CapitalizeBlock(in + i, out + i, period);
  return CapitalizeRest(in, i, n, out, period);
}

}  // namespace x86::avx2
#endif

#if TEXTCONV_X86_KERNELS
// The AVX-512 forms: Symbols in 32-bit programs too, which have the first
// eight of the registers, and sentence case on x86-64 alone.
namespace x86::avx512 {

// Symbols by the byte compress (VBMI2), a vector a step without a branch;
// the last bytes are loaded and stored under a mask. The compress costs
// less than a first pass to tell spans that keep all their bytes or none,
// which took half as long again as this. A 0x1A shows in the least of the
// bytes xor 0x1A, gathered: a span that holds one, the last of an input
// that has one, is done again up to it.
#if defined(__x86_64__)
// 64 bytes a step: whole runs of -R took 0.4 to 1 % less time than with
// steps of 32, the most on accented text.
namespace {

__mmask64 FirstBits(std::size_t count) { return count == 0 ? 0 : ~__mmask64{0} >> (64 - count); }

[[gnu::target("avx512f,avx512bw")]] __m512i Load(const std::uint8_t* at) {
  return _mm512_loadu_si512(at);
}

[[gnu::target("avx512f,avx512bw")]] __m512i Each64(std::uint8_t byte) {
  return _mm512_set1_epi8(static_cast<char>(byte));
}

}  // namespace

[[gnu::target("avx512f,avx512bw,avx512vbmi2,popcnt")]] SymbolsResult Symbols(const std::uint8_t* in,
                                                                             std::size_t n,
                                                                             std::uint8_t* out) {
  const std::size_t whole = n / 64 * 64;
  __m512i ends = Each64(0xFF);
  std::size_t written = 0;
  for (std::size_t i = 0; i < whole; i += 64) {
    const __m512i bytes = Load(in + i);
    ends = _mm512_min_epu8(ends, _mm512_xor_si512(bytes, Each64(CtrlZ)));
    const __mmask64 keep = _mm512_cmplt_epu8_mask(bytes, Each64(0x7F));
    _mm512_storeu_si512(out + written, _mm512_maskz_compress_epi8(keep, bytes));
    written += static_cast<std::size_t>(__builtin_popcountll(keep));
  }
  const __mmask64 rest = FirstBits(n - whole);
  const __m512i last = _mm512_maskz_loadu_epi8(rest, in + whole);
  if ((_mm512_cmpeq_epi8_mask(ends, _mm512_setzero_si512()) |
       _mm512_mask_cmpeq_epi8_mask(rest, last, Each64(CtrlZ))) != 0) [[unlikely]]
    return scalar::Symbols(in, n, out);
  const __mmask64 keep = _mm512_mask_cmplt_epu8_mask(rest, last, Each64(0x7F));
  const auto count = static_cast<std::size_t>(__builtin_popcountll(keep));
  _mm512_mask_storeu_epi8(out + written, FirstBits(count), _mm512_maskz_compress_epi8(keep, last));
  return {n, written + count};
}
#else
// 32 bytes a step: steps of 64 were four times slower here, as a 32-bit
// program's registers take 64-bit masks only by way of memory.
namespace {

__mmask32 FirstBits(std::size_t count) { return count == 0 ? 0 : ~__mmask32{0} >> (32 - count); }

[[gnu::target("avx512f,avx512bw,avx512vl")]] __m256i Each(std::uint8_t byte) {
  return _mm256_set1_epi8(static_cast<char>(byte));
}

}  // namespace

[[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt")]] SymbolsResult Symbols(
    const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  const std::size_t whole = n / 32 * 32;
  __m256i ends = Each(0xFF);
  std::size_t written = 0;
  for (std::size_t i = 0; i < whole; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    ends = _mm256_min_epu8(ends, _mm256_xor_si256(bytes, Each(CtrlZ)));
    const __mmask32 keep = _mm256_cmplt_epu8_mask(bytes, Each(0x7F));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written),
                        _mm256_maskz_compress_epi8(keep, bytes));
    written += static_cast<std::size_t>(__builtin_popcount(keep));
  }
  const __mmask32 rest = FirstBits(n - whole);
  const __m256i last = _mm256_maskz_loadu_epi8(rest, in + whole);
  if ((_mm256_cmpeq_epi8_mask(ends, _mm256_setzero_si256()) |
       _mm256_mask_cmpeq_epi8_mask(rest, last, Each(CtrlZ))) != 0) [[unlikely]]
    return scalar::Symbols(in, n, out);
  const __mmask32 keep = _mm256_mask_cmplt_epu8_mask(rest, last, Each(0x7F));
  const auto count = static_cast<std::size_t>(__builtin_popcount(keep));
  _mm256_mask_storeu_epi8(out + written, FirstBits(count), _mm256_maskz_compress_epi8(keep, last));
  return {n, written + count};
}
#endif

#if defined(__x86_64__)
// Sentence case as the SSE2 CapitalizeBlock, 64 bytes a step: the masks of
// letters and marks come from the comparisons as they are, and the carries
// go back as a mask that picks the letters to raise, where the AVX2 form
// spreads them back to bytes by shuffles, a third of its time.
namespace {

[[gnu::target("avx512f,avx512bw")]] bool CapitalizeBlock(const std::uint8_t* in, std::uint8_t* out,
                                                         bool period) {
  const __m512i bytes = Load(in);
  const __m512i lowered = _mm512_or_si512(bytes, Each64(0x20));
  const __mmask64 letters =
      _mm512_cmplt_epu8_mask(_mm512_sub_epi8(lowered, Each64('a')), Each64(26));
  const __mmask64 marks = _mm512_cmpeq_epi8_mask(bytes, Each64('.')) |
                          _mm512_cmpeq_epi8_mask(bytes, Each64('!')) |
                          _mm512_cmpeq_epi8_mask(bytes, Each64('?'));
  const Bits others = ~Bits{letters};
  Bits total = 0;
  const unsigned char carried = AddWithCarry(period, others, marks, total);
  const Bits periods = total ^ others ^ marks;
  const __m512i raised = _mm512_andnot_si512(Each64(0x20), bytes);
  const __m512i cased = _mm512_mask_mov_epi8(bytes, letters & ~periods, lowered);
  _mm512_storeu_si512(out, _mm512_mask_mov_epi8(cased, letters & periods, raised));
  return carried != 0;
}

[[gnu::target("avx512f,avx512bw")]] bool BlockHoldsEnd(const std::uint8_t* in) {
  return _mm512_cmpeq_epi8_mask(Load(in), Each64(CtrlZ)) != 0;
}

}  // namespace

[[gnu::target("avx512f,avx512bw")]] CapitalizeResult Capitalize(const std::uint8_t* in,
                                                                std::uint8_t* out, std::size_t n,
                                                                bool period) {
  std::size_t i = 0;
  for (; i + 64 <= n && !BlockHoldsEnd(in + i); i += 64)
    period = CapitalizeBlock(in + i, out + i, period);
  return CapitalizeRest(in, i, n, out, period);
}
#endif

}  // namespace x86::avx512
#endif

namespace {

#if TEXTCONV_X86_KERNELS
// XGETBV faults unless the system has turned it on (OSXSAVE).
[[gnu::target("xsave")]] std::uint64_t SavedStates() noexcept {
  return static_cast<std::uint64_t>(_xgetbv(0));
}
#endif

// Only the AVX2 and AVX-512 forms need to know which registers the system
// saves.
Processor Reported() noexcept {
  const platform::Cpuid cpuid = platform::ProcessorIdentification();
  Processor reports{cpuid.leaf1Ecx, cpuid.leaf1Edx, cpuid.leaf7Ebx, 0, cpuid.leaf7Ecx};
#if TEXTCONV_X86_KERNELS
  if ((reports.leaf1Ecx & OsxsaveBit) != 0)
    reports.xcr0 = SavedStates();
#endif
  return reports;
}

}  // namespace

const Form Chosen = Choose(Reported());

}  // namespace kernel
