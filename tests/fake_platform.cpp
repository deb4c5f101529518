#include "fake_platform.h"

#include <algorithm>

#include "ask_processor.h"
#include "ioerrors.h"
#include "platform.h"

namespace fake {
namespace {

// An empty name marks a closed handle.
struct OpenEntry {
  std::string name;
  std::size_t position = 0;
};

State TheState;
std::vector<OpenEntry> Handles;
// Counts reads over all handles, so the chunk sizes are taken in turn by the run, not by each
// file.
std::size_t NextChunk = 0;

// The pointer goes into a vector, so a later Add may invalidate it.
OpenEntry* Entry(platform::Handle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= Handles.size())
    return nullptr;
  OpenEntry& entry = Handles[static_cast<std::size_t>(handle)];
  return entry.name.empty() ? nullptr : &entry;
}

std::uint16_t ErrorFor(const std::map<std::string, std::uint16_t>& errors,
                       const std::string& name) {
  const auto found = errors.find(name);
  return found == errors.end() ? 0 : found->second;
}

// Slots are not reused until Reset: the first file opened gets 3, and a closed handle stays
// invalid.
platform::Handle Add(const std::string& name) {
  Handles.push_back({name, 0});
  return static_cast<platform::Handle>(Handles.size() - 1);
}

}  // namespace

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

State& Reset() {
  TheState = State{};
  TheState.files[StdInName];
  TheState.files[StdOutName];
  TheState.files[StdErrName];
  Handles = {{StdInName}, {StdOutName}, {StdErrName}};
  NextChunk = 0;
  return TheState;
}

State& Current() { return TheState; }

}  // namespace fake

namespace platform {

using fake::TheState;

void Start() {}

// The kernels under test are those of the processor they run on.
Cpuid ProcessorIdentification() noexcept { return AskProcessor(); }

Handle StandardHandle(Standard which) {
  const auto index = static_cast<std::size_t>(which);
  return TheState.standardClosed[index] ? NoHandle : static_cast<Handle>(index);
}

std::uint16_t OpenRead(const std::string& name, Handle& handle) {
  if (const std::uint16_t error = fake::ErrorFor(TheState.openErrors, name))
    return error;
  if (!TheState.files.contains(name))
    return ioerr::FileNotFound;
  handle = fake::Add(name);
  return 0;
}

std::uint16_t CreateWrite(const std::string& name, Handle& handle) {
  if (const std::uint16_t error = fake::ErrorFor(TheState.openErrors, name))
    return error;
  // Creates or empties the file; an injected error returns earlier and leaves its old bytes.
  TheState.files[name].clear();
  handle = fake::Add(name);
  return 0;
}

std::uint16_t Read(Handle handle, std::uint8_t* buffer, std::int32_t size, std::int32_t& received) {
  fake::OpenEntry* entry = fake::Entry(handle);
  if (entry == nullptr) {
    TheState.calls.push_back({"", false, size});
    return ioerr::InvalidHandle;
  }
  // Tested only before a read: with readErrorAfter 512, a read of 600 from position 0 still
  // succeeds, and the next one fails without being logged.
  if (const std::uint16_t error = fake::ErrorFor(TheState.readErrors, entry->name);
      error != 0 && entry->position >= TheState.readErrorAfter)
    return error;
  const fake::Bytes& data = TheState.files[entry->name];
  // At the end of the data this is 0, and the read succeeds with nothing received.
  std::size_t count = std::min(static_cast<std::size_t>(size), data.size() - entry->position);
  if (!TheState.readChunks.empty()) {
    const auto chunk = TheState.readChunks[fake::NextChunk++ % TheState.readChunks.size()];
    count = std::min(count, static_cast<std::size_t>(chunk));
  }
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(entry->position), count, buffer);
  entry->position += count;
  received = static_cast<std::int32_t>(count);
  TheState.calls.push_back({entry->name, false, received});
  return 0;
}

std::int32_t Write(Handle handle, const std::uint8_t* buffer, std::int32_t size) {
  fake::OpenEntry* entry = fake::Entry(handle);
  if (entry == nullptr) {
    TheState.calls.push_back({"", true, size});
    return -1;
  }
  // Logs the size asked for, before a failure or the capacity can reduce it.
  TheState.calls.push_back({entry->name, true, size});
  if (TheState.failingWrites.contains(entry->name))
    return -1;
  fake::Bytes& data = TheState.files[entry->name];
  auto count = static_cast<std::size_t>(size);
  // With a capacity of 10 and 8 bytes held, a write of 5 stores 2 and returns 2.
  if (const auto limit = TheState.capacity.find(entry->name); limit != TheState.capacity.end())
    count = std::min(count, limit->second > data.size() ? limit->second - data.size() : 0);
  data.insert(data.end(), buffer, buffer + count);
  return static_cast<std::int32_t>(count);
}

bool ShortWriteAccepted(Handle handle) {
  const fake::OpenEntry* entry = fake::Entry(handle);
  return entry != nullptr && TheState.shortWritesComplete.contains(entry->name);
}

std::uint16_t Close(Handle handle) {
  fake::OpenEntry* entry = fake::Entry(handle);
  if (entry == nullptr)
    return ioerr::InvalidHandle;
  // Looked up before the name is cleared; the handle is released even when an error is returned.
  const std::uint16_t error = fake::ErrorFor(TheState.closeErrors, entry->name);
  TheState.closed.push_back(entry->name);
  entry->name.clear();
  return error;
}

std::optional<std::u16string> CommandLine() { return std::nullopt; }

std::uintptr_t ReportedAddress(std::uintptr_t address) { return address; }

}  // namespace platform
