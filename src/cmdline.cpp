/*
 * Turns a command line into the request held in three globals. The arguments come without the
 * program's name, from an argument vector or split from one string. ScanArguments resets and fills
 * the globals, and RequestValid judges them afterwards.
 */
#include "cmdline.h"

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

bool IsSeparator(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x01 && byte <= 0x20;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i == line.size())
      break;
    std::string token;
    bool quoted = false;
    // Quotes only switch the separators off and on: "a b"c is the one token a bc, and "" alone is
    // an empty token.
    while (i < line.size() && (quoted || !IsSeparator(line[i]))) {
      if (line[i] != '"') {
        token += line[i++];
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        i += 2;  // a pair of quotes is dropped and leaves the quoting as it was
      } else {
        quoted = !quoted;
        ++i;
      }
    }
    tokens.push_back(std::move(token));
  }
  if (!tokens.empty())
    tokens.erase(tokens.begin());
  return tokens;
}
