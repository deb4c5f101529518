// The filters' per-byte path in bytes per second, with the platform calls
// out of the measure: input comes from memory and output is dropped.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "convert.h"
#include "memory_platform.h"

namespace {

constexpr std::size_t InputSize = 4 << 20;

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
  text.resize(InputSize);
  return text;
}

std::vector<std::uint8_t> RandomBytes() {
  std::mt19937 random(2);
  std::vector<std::uint8_t> bytes(InputSize);
  for (std::uint8_t& byte : bytes) {
    byte = static_cast<std::uint8_t>(random());
    if (byte == 0x1A)
      byte = 0x1B;
  }
  return bytes;
}

void Run(benchmark::State& state, const std::vector<std::uint8_t>& input, char flag) {
  UseMemoryInput(input);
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

}  // namespace

BENCHMARK_MAIN();
