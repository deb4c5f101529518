// The stream's end test, byte read and line read over data that arrives in
// chunks of random sizes, against a model that sees the data whole.
// Input: an operation count N, N operation bytes, four chunk-size bytes, then
// the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fake_platform.h"
#include "textio.h"

namespace {

constexpr TextStream::Transfer::KeptTable NoneKept{};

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
  // Nothing is written: the view's output is a closed stream, and every read
  // is answered by a write call that keeps nothing.
  TextStream none;
  const auto read = [&](TextStream::Transfer& view) {
    const std::uint8_t byte = view.ReadByte();
    view.WriteByteIf(0, byte);
    return byte;
  };
  Model model{content};
  for (std::size_t i = 0; i < operations; ++i) {
    switch (data[1 + i] % 3) {
      case 0: {
        TextStream::Transfer view(stream, none, &NoneKept);
        if (view.AtEnd() != model.AtEnd())
          std::abort();
        view.Leave();
        break;
      }
      case 1: {
        TextStream::Transfer view(stream, none, &NoneKept);
        if (read(view) != model.ReadByte())
          std::abort();
        view.Leave();
        break;
      }
      default:
        stream.ReadRestOfLine();
        model.ReadRestOfLine();
        break;
    }
  }
  // Whatever is left must match too.
  TextStream::Transfer reader(stream, none, &NoneKept);
  while (!model.AtEnd())
    if (reader.AtEnd() || read(reader) != model.ReadByte())
      std::abort();
  if (!reader.AtEnd())
    std::abort();
  return 0;
}
