// The event recorder's lines in a test's host root, read a piece at a time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "service_fixture.h"

namespace service_test {

// Gives the lines written since its last call, without their time prefixes.
class RecorderLines {
 public:
  std::string New(const std::filesystem::path& hostRoot) {
    static const std::regex kPrefix(R"(^\d{4}-\d{1,2}-\d{1,2}\t\d\d:\d\d:\d\d\.\d{3}\t)");
    const std::string text = ReadFile((hostRoot / "C" / "Telephonylogs" / "Event_Recorder.txt").string());
    std::string out;
    std::istringstream in(text.substr(seen_));
    for (std::string line; std::getline(in, line);) out += std::regex_replace(line, kPrefix, "") + "\n";
    seen_ = text.size();
    return out;
  }

 private:
  std::size_t seen_ = 0;
};

}  // namespace service_test
