// The command line: the program-level request and how it is read.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

extern std::string InputFile;
extern std::string OutputFile;
extern char Flag;

// Fills InputFile, OutputFile and Flag from the arguments after the
// program's name, starting from empty.
void ScanArguments(std::span<const std::string> arguments);

// True when the scanned request names both files and a known mode.
bool RequestValid();

// The argument vector after the program's name. A program may be started
// with no arguments at all, not even its name (argc 0).
std::vector<std::string> ArgumentsAfterName(int argc, const char* const* argv);

// Splits a command line handed over as one UTF-16 string; the program's
// name, the first word, is left out, and a line that begins with a space or
// a tab has none.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

// The words of such a line after the program's name, each in the bytes the
// program carries a name in.
std::vector<std::string> ArgumentsFromLine(std::u16string_view line);
