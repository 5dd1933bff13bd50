// What the MBIM device's AT tunnel needs of an AT interpreter: the whole
// reply the module gives to one command text, as the AT port would send it.
#pragma once

#include <string>
#include <string_view>

namespace sim {

class AtResponder {
 public:
  virtual ~AtResponder() = default;
  // `text` is the command as the host sent it, normally ending in CR.
  virtual std::string Answer(std::string_view text) = 0;
};

}  // namespace sim
