#include "cmdline.h"

#include "wide_names.h"

std::string InputFile;
std::string OutputFile;
char Flag = '\0';

void ScanArguments(std::span<const std::string> arguments) {
  InputFile.clear();
  OutputFile.clear();
  Flag = '\0';
  for (const std::string& argument : arguments) {
    // Only the character after the dash counts, so -Upper gives U, and the last option wins. Of
    // the names a b c, the output is c.
    if (!argument.empty() && argument[0] == '-')
      Flag = argument.size() > 1 ? argument[1] : '\0';
    else if (InputFile.empty())
      InputFile = argument;
    else
      OutputFile = argument;
  }
}

bool RequestValid() {
  return !InputFile.empty() && !OutputFile.empty() && (Flag == 'C' || Flag == 'R' || Flag == 'U');
}

std::vector<std::string> ArgumentsAfterName(int argc, const char* const* argv) {
  if (argc <= 0)
    return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

namespace {

bool IsSeparator(char16_t unit) { return unit >= 0x01 && unit <= 0x20; }

// The C runtime reads the program's name up to the first space or tab
// outside quotes, so a line that begins with one names no program and its
// first word is already an argument: a launcher that passes the program
// apart from its command line can start it so.
bool NamesTheProgram(std::u16string_view line) {
  return !line.empty() && line[0] != u' ' && line[0] != u'\t';
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> words;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i == line.size())
      break;
    std::u16string word;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsSeparator(line[i]))) {
      if (line[i] != u'"') {
        word += line[i++];
      } else if (i + 1 < line.size() && line[i + 1] == u'"') {
        i += 2;  // a pair of quotes is dropped and leaves the quoting as it was
      } else {
        quoted = !quoted;
        ++i;
      }
    }
    words.push_back(std::move(word));
  }
  if (NamesTheProgram(line) && !words.empty())
    words.erase(words.begin());
  return words;
}

// Split first, then turned into bytes: the halves of a surrogate pair that
// quotes stood between are one character of the word.
std::vector<std::string> ArgumentsFromLine(std::u16string_view line) {
  std::vector<std::string> arguments;
  for (const std::u16string& word : SplitCommandLine(line))
    arguments.push_back(Utf8FromUtf16(word));
  return arguments;
}
