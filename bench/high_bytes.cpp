// Writes the text from standard input to standard output with a share of its
// bytes, given in percent, in bytes from 0x80 up, which textconv -R drops:
// alone or in runs of 2 or 3, as accented letters come in Latin-1 and UTF-8
// text. The same input and share give the same output on every run.
// "high_bytes PERCENT <in >out"
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <random>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  const double share = std::atof(argv[1]) / 100;
  // A run takes the place of the next byte with this chance: runs are 2
  // bytes long on average, so that share of the bytes ends up high.
  const double runStart = share / (2 - share);
  std::ios::sync_with_stdio(false);
  std::string text(std::istreambuf_iterator<char>(std::cin), {});
  std::mt19937 random(24);
  std::uniform_real_distribution<double> chance(0, 1);
  for (std::size_t i = 0; i < text.size();) {
    if (chance(random) >= runStart) {
      ++i;
      continue;
    }
    const auto length = static_cast<unsigned>(1 + random() % 3);
    for (unsigned k = 0; k < length && i < text.size(); ++k)
      text[i++] = static_cast<char>(0x80 + random() % 0x80);
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
