#include "convert.h"

TextStream FileIn;
TextStream FileOut;

// The routines stay out of line: the failure report counts them as frames.
[[gnu::noinline]] void DoConvert(const std::string& InputFile, const std::string& OutputFile,
                                 char Flag) {
  FileIn.Bind(InputFile);
  FileIn.OpenRead();
  FileOut.Bind(OutputFile);
  FileOut.Create();
  switch (Flag) {
    case 'C': ConvCapitalize(); break;
    case 'R': ConvSymbols(); break;
    case 'U': ConvUpper(); break;
    default: break;
  }
  FileOut.Close();
  FileIn.Close();
}

[[gnu::noinline]] void ConvUpper() {
  while (!FileIn.AtEnd()) {
    const std::uint8_t Ch = FileIn.ReadByte();
    FileOut.WriteByte(UpCase(Ch));
  }
}

[[gnu::noinline]] void ConvSymbols() {
  while (!FileIn.AtEnd()) {
    const std::uint8_t Ch = FileIn.ReadByte();
    if (Ch < 0x7F)
      FileOut.WriteByte(Ch);
  }
}

[[gnu::noinline]] void ConvCapitalize() {
  bool Period = true;
  while (!FileIn.AtEnd()) {
    std::uint8_t Ch = FileIn.ReadByte();
    if (Ch == '!' || Ch == '.' || Ch == '?') {
      Period = true;
    } else if (LowCase(Ch) >= 'a' && LowCase(Ch) <= 'z') {
      Ch = Period ? UpCase(Ch) : LowCase(Ch);
      Period = false;
    }
    FileOut.WriteByte(Ch);
  }
}
