// The filters in bytes per second, with the platform calls out of the
// measure: input comes from memory and output is dropped. Then each kernel
// on its own, scalar and vector, over 256-byte spans as the filters give them.
// Files named after the benchmark's own options are run through -R too (as
// SymbolsOn/NAME), such as the inputs that bench/make-inputs makes.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert.h"
#include "kernel_forms.h"
#include "memory_platform.h"

namespace {

// 4 MiB, which is 16,384 spans of 256 bytes with nothing left over, so a kernel pass over a
// generated input stops exactly at its end.
constexpr std::size_t InputSize = 4 << 20;

// Mixed-case words, twelve to a line, with sentence marks for the sentence-case filter to act on.
// Every byte is below 0x7F, so -R keeps them all. The fixed seed gives the same text on each run,
// which keeps results comparable.
std::vector<std::uint8_t> Prose() {
  const std::string words[] = {"The",  "quick", "brown", "fox", "JUMPS", "over", "a",
                               "lazy", "dog.",  "Is",    "it?", "Yes!",  "NASA", "said,"};
  std::mt19937 random(1);
  std::vector<std::uint8_t> text;
  for (int column = 0; text.size() < InputSize; ++column) {
    const std::string& word = words[random() % std::size(words)];
    text.insert(text.end(), word.begin(), word.end());
    if (column % 12 == 11) {
      text.push_back('\r');
      text.push_back('\n');
    } else {
      text.push_back(' ');
    }
  }
  // The loop stops only after a whole word and its separator, so the few bytes past InputSize are
  // cut off.
  text.resize(InputSize);
  return text;
}

std::vector<std::uint8_t> RandomBytes() {
  std::mt19937 random(2);
  std::vector<std::uint8_t> bytes(InputSize);
  for (std::uint8_t& byte : bytes) {
    byte = static_cast<std::uint8_t>(random());
    // A 0x1A would end the input there, yet the rate counts all of it. The 0x1B put in its place
    // is kept by -R just the same.
    if (byte == 0x1A)
      byte = 0x1B;
  }
  return bytes;
}

// The platform keeps only the address of input, so the vector must outlive the run.
void Run(benchmark::State& state, const std::vector<std::uint8_t>& input, char flag) {
  UseMemoryInput(input);
  // Opening the input rewinds it to its start, so each iteration converts the whole of it.
  for (auto _ : state) DoConvert("in", "out", flag);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

const std::vector<std::uint8_t> ProseText = Prose();
const std::vector<std::uint8_t> RandomText = RandomBytes();

void Upper(benchmark::State& state) { Run(state, state.range(0) ? RandomText : ProseText, 'U'); }
void Symbols(benchmark::State& state) { Run(state, state.range(0) ? RandomText : ProseText, 'R'); }
void Capitalize(benchmark::State& state) {
  Run(state, state.range(0) ? RandomText : ProseText, 'C');
}

// Argument 0 is prose, 1 random bytes.
BENCHMARK(Upper)->Arg(0)->Arg(1);
BENCHMARK(Symbols)->Arg(0)->Arg(1);
BENCHMARK(Capitalize)->Arg(0)->Arg(1);

// Each kernel over the whole input, a buffer's worth at a time.
template <typename Kernel>
void RunKernelOn(benchmark::State& state, const std::vector<std::uint8_t>& input, Kernel kernel) {
  std::vector<std::uint8_t> out(BufferSize);
  for (auto _ : state) {
    for (std::size_t at = 0; at < input.size(); at += BufferSize)
      kernel(input.data() + at, out.data(), BufferSize);
    // These two make the compiler treat the output as read; otherwise it could drop stores that
    // nothing uses.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

template <typename Kernel>
void RunKernel(benchmark::State& state, Kernel kernel) {
  RunKernelOn(state, state.range(0) ? RandomText : ProseText, kernel);
}

// UpperScalar/0, SymbolsSse2/1 and so on.
void RegisterKernels(const KernelForm& form) {
  // The lambdas below copy form, as they run only after the loop that registers them has ended.
  const std::string suffix = form.name;
  benchmark::RegisterBenchmark(("Upper" + suffix).c_str(),
                               [form](benchmark::State& state) { RunKernel(state, form.upper); })
      ->Arg(0)
      ->Arg(1);
  benchmark::RegisterBenchmark(("Symbols" + suffix).c_str(),
                               [form](benchmark::State& state) {
                                 // The symbols kernel takes the length before the output, so this
                                 // wrapper puts the arguments in RunKernelOn's order.
                                 RunKernel(state,
                                           [&form](const std::uint8_t* in, std::uint8_t* out,
                                                   std::size_t n) { form.symbols(in, n, out); });
                               })
      ->Arg(0)
      ->Arg(1);
  benchmark::RegisterBenchmark(
      ("Capitalize" + suffix).c_str(),
      [form](benchmark::State& state) {
        RunKernel(state, [&form](const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
          // Each span starts as a new sentence and the returned period is dropped, where
          // ConvCapitalize carries it into the next span.
          form.capitalize(in, out, n, true);
        });
      })
      ->Arg(0)
      ->Arg(1);
}

void RegisterFile(const std::string& name) {
  // Binary mode keeps CR LF pairs and any 0x1A unchanged on Windows.
  std::ifstream file(name, std::ios::binary);
  // The closures share one copy of the text, which lives as long as the last of them.
  auto text = std::make_shared<const std::vector<std::uint8_t>>(
      std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // This one goes through DoConvert and the streams; those below time the bare kernels.
  benchmark::RegisterBenchmark(("SymbolsOn/" + name).c_str(),
                               [text](benchmark::State& state) { Run(state, *text, 'R'); });
  for (const KernelForm& form : KernelForms())
    benchmark::RegisterBenchmark(("Symbols" + std::string(form.name) + "On/" + name).c_str(),
                                 [text, form](benchmark::State& state) {
                                   RunKernelOn(
                                       state, *text,
                                       [&form](const std::uint8_t* in, std::uint8_t* out,
                                               std::size_t n) { form.symbols(in, n, out); });
                                 });
}

}  // namespace

int main(int argc, char** argv) {
  for (const KernelForm& form : KernelForms()) RegisterKernels(form);
  benchmark::Initialize(&argc, argv);
  // Initialize has by now taken its own options out of argv and lowered argc, so what is left is
  // read as file names.
  for (int i = 1; i < argc; ++i) RegisterFile(argv[i]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
