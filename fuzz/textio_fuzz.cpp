// The stream's end test, byte read, span read and line read over data that
// arrives in chunks of random sizes, against a model that sees the data whole.
// Input: an operation count N, N operation bytes, four chunk-size bytes, then
// the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fake_platform.h"
#include "textio.h"

namespace {

struct Model {
  const std::string& data;
  std::size_t position = 0;

  bool AtData(char c) const { return position < data.size() && data[position] == c; }
  bool Stopped() const { return position == data.size() || AtData('\x1A'); }

  bool AtEnd() const { return Stopped(); }
  std::uint8_t ReadByte() {
    if (position == data.size())
      return 0x1A;
    return static_cast<std::uint8_t>(data[position++]);
  }
  // A span holds the next bytes, a 0x1A among them too, at most a buffer of
  // them, and is empty only at the end of the data.
  bool IsSpan(std::span<const std::uint8_t> span) const {
    if (span.empty() != (position == data.size()) || span.size() > 256 ||
        position + span.size() > data.size())
      return false;
    return std::equal(span.begin(), span.end(),
                      data.begin() + static_cast<std::ptrdiff_t>(position),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  }
  // How many of them a filter may take: those before the first 0x1A.
  std::size_t BeforeEnd(std::span<const std::uint8_t> span) const {
    return std::min(span.size(), std::min(data.find('\x1A', position), data.size()) - position);
  }
  void ReadRestOfLine() {
    while (!Stopped()) {
      const char c = data[position++];
      if (c == '\n')
        return;
      if (c == '\r') {
        if (AtData('\n'))
          ++position;
        return;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1)
    return 0;
  const std::size_t operations = data[0] % 64;
  if (size < 1 + operations + 4)
    return 0;
  fake::State& state = fake::Reset();
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint8_t chunk = data[1 + operations + i];
    state.readChunks.push_back(chunk % 64 == 0 ? 256 : chunk % 64);
  }
  const std::size_t start = 1 + operations + 4;
  const std::string content(reinterpret_cast<const char*>(data + start), size - start);
  state.files["in"] = fake::ToBytes(content);

  TextStream stream;
  stream.Bind("in");
  stream.OpenRead();
  Model model{content};
  for (std::size_t i = 0; i < operations; ++i) {
    const std::uint8_t operation = data[1 + i];
    switch (operation % 4) {
      case 0:
        if (stream.AtEnd() != model.AtEnd())
          std::abort();
        break;
      case 1:
        if (stream.ReadByte() != model.ReadByte())
          std::abort();
        break;
      case 2: {
        const auto span = stream.ReadBuffered();
        if (!model.IsSpan(span))
          std::abort();
        const std::size_t taken = (operation / 4) % (model.BeforeEnd(span) + 1);
        stream.Consume(taken);
        model.position += taken;
        break;
      }
      default:
        stream.ReadRestOfLine();
        model.ReadRestOfLine();
        break;
    }
  }
  // Whatever is left must match too.
  while (!model.AtEnd())
    if (stream.AtEnd() || stream.ReadByte() != model.ReadByte())
      std::abort();
  if (!stream.AtEnd())
    std::abort();
  return 0;
}
