/*
 * Carries out one parsed logman command and turns its outcome into printed text and an exit code.
 * A parse error is reported before the store is touched; after that a store lock spans the whole
 * command, so the load, change and save steps of two runs do not interleave. Autologger commands
 * branch off first. The rest work on a session record, which has to be saved before its writer
 * starts, because the writer loads it by name.
 */
#include "logman/logman_verbs.h"

#include "common/file_matches.h"
#include "common/tool_output.h"
#include "logman/autologger.h"
#include "logman/session_store.h"
#include "logman/session_writer.h"

namespace logman {

namespace {

constexpr int kIncorrect = 87;
constexpr int kExists = 183;
constexpr int kUnknown = 2;

// Merges by guid: a match is replaced in place and a new guid is appended, so {A, B} merged with
// {B', C} gives {A, B', C}. Within `from` the last duplicate wins.
void AddProviders(std::vector<tools::TraceProvider>& to, const std::vector<tools::TraceProvider>& from) {
  for (const auto& p : from) {
    bool replaced = false;
    for (auto& q : to)
      if (q.guid == p.guid) {
        q = p;
        replaced = true;
      }
    if (!replaced) to.push_back(p);
  }
}

int Unknown() {
  Fail("Data Collector Set was not found.");
  return kUnknown;
}

}  // namespace

void Fail(const std::string& message) {
  tools::Line("Error:");
  tools::Line(message);
}

int StartSession(const std::string& name, const std::string& file, bool circular, long maxMb,
                 const std::vector<tools::TraceProvider>& providers) {
  // Only a record that names a writer blocks the start; a stopped one is overwritten below.
  if (auto existing = LoadSession(name); existing && existing->writer > 0) {
    Fail("Cannot create a file when that file already exists.");
    return kExists;
  }
  Session s;
  s.name = name;
  s.file = tools::Native(file.empty() ? name + ".etl" : file);
  s.circular = circular;
  s.maxMb = maxMb;
  s.providers = providers;
  // A failed start removes the record, so the name does not stay behind as a session without a
  // writer.
  if (!SaveSession(s) || !StartWriter(name)) {
    ForgetSession(name);
    Fail("The system cannot find the path specified.");
    return 3;
  }
  return 0;
}

int RunCommand(const Command& c) {
  if (!c.error.empty()) {
    Fail(c.error);
    return kIncorrect;
  }
  StoreLock lock;
  if (c.autosession) {
    int r = kIncorrect;
    if (c.verb == "create") r = CreateAutologger(c);
    else if (c.verb == "update") r = UpdateAutologger(c);
    else if (c.verb == "delete") r = DeleteAutologger(c);
    else Fail("The parameter is incorrect.");
    if (r == 0) tools::Line(kDone);
    return r;
  }
  if (c.verb == "create" || c.verb == "start") {
    auto existing = LoadSession(c.name);
    if (existing && (c.verb == "create" || existing->writer > 0)) {
      Fail("Cannot create a file when that file already exists.");
      return kExists;
    }
    // A stopped session starts again as it was set up, with what the line adds.
    std::vector<tools::TraceProvider> providers = existing ? existing->providers : std::vector<tools::TraceProvider>{};
    AddProviders(providers, c.providers);
    // For mode, size and file alike, the command line wins, then the stored session, then the
    // default.
    const bool circular = c.mode.empty() ? (existing ? existing->circular : true) : c.mode != "localsequencenewfile";
    const long max = c.maxMb ? *c.maxMb : (existing ? existing->maxMb : 100);
    const std::string file = !c.output.empty() ? c.output : (existing ? existing->file.string() : "");
    const int r = StartSession(c.name, file, circular, max, providers);
    if (r == 0) tools::Line(kDone);
    return r;
  }
  auto s = LoadSession(c.name);
  if (!s) return Unknown();
  if (c.verb == "update") {
    AddProviders(s->providers, c.providers);
    // A running writer rereads its record every tenth tick and takes the providers from it, so it
    // needs no restart.
    SaveSession(*s);
  } else if (c.verb == "stop") {
    if (s->writer <= 0) return Unknown();
    StopWriter(c.name);
    // A stopped event-trace session is gone; only a data collector set
    // (a stop without -ets) stays to be started again.
    if (c.ets) ForgetSession(c.name);
  } else {
    // The order matters: StopWriter finds the process through the record that ForgetSession
    // deletes.
    StopWriter(c.name);
    ForgetSession(c.name);
  }
  tools::Line(kDone);
  return 0;
}

}  // namespace logman
