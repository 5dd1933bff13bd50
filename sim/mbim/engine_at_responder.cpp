/*
 * Feeds one tunnelled command to the AT engine and joins the pieces it returns into one reply.
 */
#include "engine_at_responder.h"

namespace sim {

std::string EngineAtResponder::Answer(std::string_view text) {
  std::string line(text);
  if (line.empty() || (line.back() != '\r' && line.back() != '\n')) line.push_back('\r');
  std::string out;
  for (auto& piece : engine_.Feed(line)) out += piece.text;
  return out;
}

}  // namespace sim
