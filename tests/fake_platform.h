// An in-memory platform for the unit tests: files are byte vectors, reads can
// be cut into chunks, every read and write is logged, and failures can be injected.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text);

// The standard streams are the files with these names.
inline const std::string StdInName = "<stdin>";
inline const std::string StdOutName = "<stdout>";
inline const std::string StdErrName = "<stderr>";

// A read (with the bytes it handed over) or a write, in the order they came;
// one on a handle that the platform never gave out has an empty name.
struct Call {
  std::string file;
  bool write;
  std::int32_t size;
  bool operator==(const Call&) const = default;
};

struct State {
  std::map<std::string, Bytes> files;
  std::vector<Call> calls;
  std::vector<std::string> closed;  // names, in the order their handles were released
  // Sizes the reads hand over at most, taken in turn; empty means no limit.
  std::vector<std::int32_t> readChunks;
  std::map<std::string, std::uint16_t> openErrors;  // by name, for open and create
  std::map<std::string, std::uint16_t> readErrors;  // by name, once readErrorAfter bytes are read
  std::size_t readErrorAfter = 0;
  std::map<std::string, std::uint16_t> closeErrors;  // by name
  // A file takes this many bytes in all; a write past it comes back short.
  std::map<std::string, std::size_t> capacity;
  std::set<std::string> failingWrites;  // every write to them fails outright
  // Their short writes count as complete, as a console's in a Unicode code page.
  std::set<std::string> shortWritesComplete;
  bool standardClosed[3] = {false, false, false};
};

// Starts from an empty file system with empty standard streams.
State& Reset();
State& Current();

}  // namespace fake
