/*
 * Turns the words of a logman command line into a Command, or into one whose error field holds the
 * message to print. ParseCommand takes the verb first, then walks the remaining words, with
 * options consuming the words that belong to them and a single bare word giving the name. Rules
 * that span several options are checked after the walk, so the order of options does not matter to
 * them. Callers must look at error before using the other fields.
 */
#include "logman/logman_command.h"

#include <cstdlib>

#include "common/tool_words.h"

namespace logman {

namespace {

// A lone "-" or "/" is not an option and can serve as a name.
bool IsOption(const std::string& a) { return a.size() > 1 && (a[0] == '-' || a[0] == '/'); }

bool Number(const std::string& text, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 accepts decimal, 0x hex and octal with a leading zero, so "010" gives 8. Trailing
  // characters refuse the whole text.
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (*end) return false;
  out = static_cast<long>(v);
  return true;
}

// Needs at least one word. With no keywords or level given, all 64 keyword bits and level 0xFF are
// used.
tools::TraceProvider Provider(const std::vector<std::string>& words) {
  tools::TraceProvider p;
  p.name = words[0];
  if (!tools::ParseGuid(p.name, p.guid)) p.guid = tools::GuidFromName(p.name);
  p.keywords = ~0ULL;
  p.level = 0xFF;
  if (words.size() > 1) {
    if (words[1].starts_with("(")) {
      p.keywords = KeywordBits(words[1]);
    } else {
      p.keywords = std::strtoull(words[1].c_str(), nullptr, 0);
    }
  }
  if (words.size() > 2) p.level = static_cast<int>(std::strtol(words[2].c_str(), nullptr, 0));
  return p;
}

}  // namespace

std::uint64_t KeywordBits(const std::string& list) {
  std::uint64_t bits = 0;
  std::string name;
  // The added comma closes the last name. "(Net,Disk)" gives "Net" and "Disk", each hashed in
  // lower case to one of the bits 0 to 47; empty names add nothing.
  for (const char c : list + ",") {
    if (c == '(' || c == ')' || c == ' ') continue;
    if (c != ',') {
      name.push_back(c);
      continue;
    }
    if (!name.empty()) {
      std::uint64_t h = 1469598103934665603ULL;
      for (const char d : tools::Lower(name)) h = (h ^ static_cast<unsigned char>(d)) * 1099511628211ULL;
      bits |= 1ULL << (h % 48);
    }
    name.clear();
  }
  return bits;
}

Command ParseCommand(const std::vector<std::string>& args) {
  Command c;
  std::size_t i = 0;
  if (args.empty()) {
    c.error = "The parameter is incorrect.";
    return c;
  }
  c.verb = tools::Lower(args[i++]);
  if (c.verb != "create" && c.verb != "start" && c.verb != "update" && c.verb != "stop" && c.verb != "delete") {
    c.error = "The parameter is incorrect.";
    return c;
  }
  if (i < args.size() && tools::SameText(args[i], "trace") && (c.verb == "create" || c.verb == "update")) ++i;
  // Moves the index onto the value it returns, or leaves it in place and gives null at the end of
  // the line.
  auto value = [&](std::size_t& k) -> const std::string* {
    if (k + 1 >= args.size()) return nullptr;
    return &args[++k];
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!IsOption(a)) {
      if (!c.name.empty()) {
        c.error = "The parameter is incorrect.";
        return c;
      }
      c.name = a;
      continue;
    }
    const std::string o = tools::Lower(a.substr(1));
    long n = 0;
    const std::string* v = nullptr;
    if (o == "ets" || o == "ow") {
      if (o == "ets") c.ets = true;
      continue;
    } else if (o == "n" || o == "o" || o == "mode" || o == "f" || o == "ct") {
      // Leaving the loop early is how a bad option is reported: the index is then still below
      // args.size(), which the test after the loop turns into the error.
      if (!(v = value(i))) break;
      if (o == "n") c.name = *v;
      if (o == "o") c.output = *v;
      if (o == "mode") c.mode = tools::Lower(*v);
      if (o == "ct") c.clock = tools::Lower(*v);
    } else if (o == "max" || o == "bs" || o == "ft") {
      if (!(v = value(i)) || !Number(*v, n)) break;
      if (o == "max") c.maxMb = n;
      if (o == "bs") c.bufferKb = n;
      if (o == "ft") c.flushSeconds = n;
    } else if (o == "nb") {
      long high = 0;
      if (!(v = value(i)) || !Number(*v, n)) break;
      c.minBuffers = n;
      if (!(v = value(i)) || !Number(*v, high)) break;
      c.maxBuffers = high;
    } else if (o == "p") {
      if (!(v = value(i))) break;
      // The provider, then its keywords and level, as separate words or as
      // one quoted word.
      std::vector<std::string> words = tools::SplitToolWords(*v);
      while (words.size() < 3 && i + 1 < args.size() && !IsOption(args[i + 1])) words.push_back(args[++i]);
      if (words.empty()) break;
      c.providers.push_back(Provider(words));
    } else {
      break;
    }
    continue;
  }
  if (i < args.size()) {
    c.error = "The parameter is incorrect.";
    return c;
  }
  static const std::string kAuto = "autosession\\";
  // The prefix is matched without regard to case and removed only when a name follows it.
  if (c.name.size() > kAuto.size() && tools::SameText(c.name.substr(0, kAuto.size()), kAuto)) {
    c.autosession = true;
    c.name = c.name.substr(kAuto.size());
  }
  if (c.name.empty()) c.error = "The parameter is incorrect.";
  // This mode needs a positive -max, except for stop and delete.
  if (c.mode == "localsequencenewfile" && c.verb != "stop" && c.verb != "delete" && (!c.maxMb || *c.maxMb <= 0))
    c.error = "The parameter is incorrect.";
  return c;
}

}  // namespace logman
