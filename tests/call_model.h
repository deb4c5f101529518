// The platform calls that a filter run makes when each stream operation
// works a byte at a time, as a plain model: an end test on an exhausted
// buffer refills it with one read of up to 256 bytes, a write into a full
// buffer writes it out first, and the close writes out the rest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_model.h"
#include "fake_platform.h"

namespace model {

inline std::vector<fake::Call> FilterCalls(const std::string& input,
                                           const std::vector<std::int32_t>& chunks, char flag,
                                           const std::string& in, const std::string& out) {
  std::vector<fake::Call> calls;
  std::size_t offset = 0;  // in the file
  std::size_t position = 0;
  std::size_t fill = 0;
  std::size_t buffered = 0;  // in the output buffer
  std::size_t reads = 0;
  for (;;) {
    if (position == fill) {
      std::size_t count = std::min<std::size_t>(256, input.size() - offset);
      if (!chunks.empty())
        count = std::min(count, static_cast<std::size_t>(chunks[reads % chunks.size()]));
      ++reads;
      calls.push_back({in, false, static_cast<std::int32_t>(count)});
      offset += count;
      position = 0;
      fill = count;
    }
    if (fill == 0 || input[offset - fill + position] == '\x1A')
      break;
    const auto byte = static_cast<unsigned char>(input[offset - fill + position++]);
    if (flag == 'R' && Dropped(byte))
      continue;
    if (buffered == 256) {
      calls.push_back({out, true, 256});
      buffered = 0;
    }
    ++buffered;
  }
  if (buffered != 0)
    calls.push_back({out, true, static_cast<std::int32_t>(buffered)});
  return calls;
}

}  // namespace model
