/*
 * Turns the arguments into a request, converts or prints a message, and maps an IoError from any
 * of these steps to a report and exit status.
 */
#include <string>
#include <vector>

#include "cmdline.h"
#include "convert.h"
#include "report.h"
#include "textio.h"

namespace {

constexpr int FailureStatus = 217;

std::vector<std::string> Arguments(int argc, char** argv) {
  if (auto line = platform::CommandLine())
    return ArgumentsFromLine(*line);
  // Taken on POSIX, where CommandLine gives nullopt.
  return ArgumentsAfterName(argc, argv);
}

int Run(int argc, char** argv) {
  try {
    StartStandardStreams();
    ScanArguments(Arguments(argc, argv));
    if (RequestValid()) {
      DoConvert(InputFile, OutputFile, Flag);
    } else {
      StdOut.WriteString("Missing or wrong parameters");
      StdOut.WriteLineEnd();
    }
    StdIn.ReadRestOfLine();
  } catch (const IoError& error) {
    ReportFailure(error);
    return FailureStatus;
  }
  // Wrong parameters end here too, with status 0.
  return 0;
}

}  // namespace

int main(int argc, char** argv) { platform::EndProcess(Run(argc, argv)); }
