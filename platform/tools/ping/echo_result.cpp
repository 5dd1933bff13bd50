/*
 * Builds the echo payload: a to w, then a to i.
 */
#include "ping/echo_result.h"

namespace ping_tool {

std::string EchoPayload() {
  std::string data;
  for (int i = 0; i < 32; ++i) data.push_back(static_cast<char>('a' + i % 23));
  return data;
}

}  // namespace ping_tool
