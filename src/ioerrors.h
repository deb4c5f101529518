// Every I/O error number the program reports: the named ones that its own
// code and each platform's error table give, and the class and message the
// failure report prints for each number it knows. Any other number is
// reported as an unknown run-time error.
#pragma once

#include <cstdint>
#include <string_view>

namespace ioerr {

inline constexpr std::uint16_t FileNotFound = 2;
inline constexpr std::uint16_t InvalidFilename = 3;
inline constexpr std::uint16_t TooManyOpenFiles = 4;
inline constexpr std::uint16_t AccessDenied = 5;
inline constexpr std::uint16_t InvalidHandle = 6;
inline constexpr std::uint16_t InvalidDrive = 15;
inline constexpr std::uint16_t DiskFull = 101;
inline constexpr std::uint16_t FileNotAssigned = 102;
inline constexpr std::uint16_t FileNotOpen = 103;
inline constexpr std::uint16_t NotOpenForInput = 104;
inline constexpr std::uint16_t NotOpenForOutput = 105;
inline constexpr std::uint16_t OutOfMemory = 203;

// Windows' device errors, from "write protected" (19) to "general failure"
// (31), are reported 131 higher.
inline constexpr std::uint16_t DeviceErrorOffset = 131;
inline constexpr std::uint16_t WriteProtected = 19 + DeviceErrorOffset;
inline constexpr std::uint16_t DeviceNotReady = 21 + DeviceErrorOffset;
inline constexpr std::uint16_t GeneralFailure = 31 + DeviceErrorOffset;

// Windows system error codes that keep their own number, for the POSIX
// errors of the same kind.
inline constexpr std::uint16_t NotSupported = 50;
inline constexpr std::uint16_t InvalidParameter = 87;
inline constexpr std::uint16_t InvalidAddress = 487;
inline constexpr std::uint16_t ArithmeticOverflow = 534;

struct Entry {
  std::uint16_t number;
  std::string_view errorClass;
  std::string_view message;
};

inline constexpr std::string_view InOutError = "EInOutError";

inline constexpr Entry Catalogue[] = {
    {1, "EOutOfMemory", "Out of memory"},
    {FileNotFound, InOutError, "File not found"},
    {InvalidFilename, InOutError, "Invalid filename"},
    {TooManyOpenFiles, InOutError, "Too many open files"},
    {AccessDenied, InOutError, "Access denied"},
    {InvalidHandle, InOutError, "Invalid file handle"},
    {InvalidDrive, InOutError, "Invalid drive specified"},
    {100, InOutError, "Read past end of file"},
    {DiskFull, InOutError, "Disk Full"},
    {FileNotAssigned, InOutError, "File not assigned"},
    {FileNotOpen, InOutError, "File not open"},
    {NotOpenForInput, InOutError, "File not open for input"},
    {NotOpenForOutput, InOutError, "File not open for output"},
    {106, InOutError, "Invalid input"},
    {OutOfMemory, "EOutOfMemory", "Out of memory"},
    {204, "EInvalidPointer", "Invalid pointer operation"},
};

}  // namespace ioerr
