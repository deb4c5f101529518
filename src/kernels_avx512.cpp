// The AVX-512 forms: Symbols in 32-bit programs too, which have the first
// eight of the registers, and sentence case on x86-64 alone.
#include "byte_rules.h"
#include "kernels_x86.h"

#if TEXTCONV_X86
namespace kernel::x86::avx512 {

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
// Sentence case as the SSE2 form's CapitalizeBlock, 64 bytes a step: the masks of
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

}  // namespace kernel::x86::avx512
#endif
