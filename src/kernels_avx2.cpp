// The AVX2 forms of the case kernels: the steps of the SSE2 ones on 32
// bytes a vector. A block is two of them on x86-64 and one on 32-bit x86,
// as the machine word holds its mask, and the mask of a block is spread
// back by one shuffle a vector. Each function is compiled for AVX2 on its
// own, as clang takes no pragma for that.
#include "byte_rules.h"
#include "kernels_x86.h"

#if TEXTCONV_X86
namespace kernel::x86::avx2 {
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

// As the SSE2 form's CapitalizeBlock.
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

}  // namespace kernel::x86::avx2
#endif
