// The three filters, run through the real streams over data that arrives in
// chunks of random sizes, against the byte model and the platform calls that
// single-byte stream operations make; and each form of the kernels against
// the byte model on the same text, from a Period of its own.
// Input: a mode byte, four chunk-size bytes, then the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "byte_model.h"
#include "call_model.h"
#include "convert.h"
#include "fake_platform.h"
#include "kernel_forms.h"

namespace {

// Removal into an output of exactly the input's size, so that a store past
// it is caught.
void CheckSymbols(const std::string& text, const KernelForm& form) {
  bool unused = true;
  const std::size_t taken = std::min(text.find('\x1A'), text.size());
  const std::string kept = model::Apply(text.substr(0, taken), 'R', unused);
  std::vector<std::uint8_t> out(text.size());
  const kernel::SymbolsResult symbols =
      form.symbols(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out.data());
  if (symbols.taken != taken || symbols.written != kept.size() ||
      !std::equal(kept.begin(), kept.end(), out.begin()))
    std::abort();
}

// Case takes the bytes up to the first 0x1A and writes exactly those: the
// rest of out keeps its guard bytes.
void CheckCase(const std::string& text, char mode, bool period, const KernelForm& form) {
  const std::size_t taken = std::min(text.find('\x1A'), text.size());
  bool expectedPeriod = period;
  const std::string expected = model::Apply(text.substr(0, taken), mode, expectedPeriod);
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  constexpr std::uint8_t Guard = 0xA5;
  std::vector<std::uint8_t> out(text.size(), Guard);
  if (mode == 'U') {
    if (form.upper(in, out.data(), text.size()) != taken)
      std::abort();
  } else {
    const kernel::CapitalizeResult done = form.capitalize(in, out.data(), text.size(), period);
    if (done.taken != taken || done.period != expectedPeriod)
      std::abort();
  }
  const auto end = out.begin() + static_cast<std::ptrdiff_t>(taken);
  if (std::string(out.begin(), end) != expected ||
      !std::all_of(end, out.end(), [](std::uint8_t byte) { return byte == Guard; }))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5)
    return 0;
  const char mode = "CRU"[data[0] % 3];
  const bool period = data[0] & 0x80;
  fake::State& state = fake::Reset();
  for (std::size_t i = 1; i < 5; ++i)
    state.readChunks.push_back(data[i] % 64 == 0 ? 256 : data[i] % 64);
  const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
  state.files["in"] = fake::ToBytes(text);
  DoConvert("in", "out", mode);
  const fake::Bytes& out = state.files["out"];
  if (std::string(out.begin(), out.end()) != model::Converted(text, mode))
    std::abort();
  if (state.calls != model::FilterCalls(text, state.readChunks, mode, "in", "out"))
    std::abort();

  static const std::vector<KernelForm> forms = KernelForms();
  for (const KernelForm& form : forms) {
    if (mode == 'R')
      CheckSymbols(text, form);
    else
      CheckCase(text, mode, period, form);
  }
  return 0;
}
