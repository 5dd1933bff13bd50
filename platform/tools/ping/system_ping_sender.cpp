// Echoes through the system's ping program, one echo per run ("-c 1"),
// started through the process layer with its output in a pipe; never through
// a shell. The program is named by its full path, so that the search for a
// bare "ping" (which finds this stand-in first) is never involved. Its run is
// bounded by the echo's time-out whatever the program does.
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ping/echo_result.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace ping_tool {

namespace {

using Clock = std::chrono::steady_clock;

std::string FindSystemPing() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
  for (const char* candidate : {"/usr/bin/ping", "/bin/ping", "/usr/sbin/ping", "/sbin/ping"}) {
    if (::access(candidate, X_OK) != 0) continue;
    const std::filesystem::path real = std::filesystem::canonical(candidate, ec);
    if (ec || real == self) continue;
    return candidate;
  }
  return {};
}

// The text after `key` up to the first character not in `allowed`.
std::string ValueAfter(const std::string& text, std::size_t from, const std::string& key, const char* allowed) {
  const std::size_t at = text.find(key, from);
  if (at == std::string::npos) return {};
  const std::size_t begin = at + key.size();
  const std::size_t end = text.find_first_not_of(allowed, begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

class SystemPingSender : public EchoSender {
 public:
  explicit SystemPingSender(std::string program) : program_(std::move(program)) {}

  EchoResult Send(const in_addr& target, int, int timeoutMs) override {
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &target, address, sizeof address);
    const int seconds = timeoutMs <= 1000 ? 1 : (timeoutMs + 999) / 1000;
    std::wstring commandLine = win32::Utf8ToWide(program_ + " -c 1 -n -W " + std::to_string(seconds) + " " + address);

    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    EchoResult failed;
    failed.kind = EchoResult::kFailure;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return failed;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi{};
    const Clock::time_point start = Clock::now();
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &si, &pi);
    CloseHandle(writeEnd);
    if (!started) {
      CloseHandle(readEnd);
      return failed;
    }
    const bool ended = WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ended) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, INFINITE);
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    std::string output;
    char buffer[1024];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    CloseHandle(readEnd);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (!ended) return EchoResult{};
    return Judge(output, exitCode, elapsed);
  }

 private:
  // A reply line reads "64 bytes from <address>: ... ttl=<n> time=<ms> ms".
  static EchoResult Judge(const std::string& output, DWORD exitCode, double elapsed) {
    const std::size_t line = output.find(" bytes from ");
    if (line != std::string::npos) {
      EchoResult reply;
      reply.kind = EchoResult::kReply;
      reply.from = ValueAfter(output, line, " bytes from ", "0123456789.");
      const std::string ttl = ValueAfter(output, line, "ttl=", "0123456789");
      reply.ttl = ttl.empty() ? 0 : std::atoi(ttl.c_str());
      const std::string time = ValueAfter(output, line, "time=", "0123456789.");
      reply.milliseconds = time.empty() ? elapsed : std::strtod(time.c_str(), nullptr);
      return reply;
    }
    // Exit code 1: sent, but no reply. Anything else without a word from the
    // network means the program could not send at all.
    if (exitCode == 1 || output.find("From ") != std::string::npos) return EchoResult{};
    EchoResult failed;
    failed.kind = EchoResult::kFailure;
    return failed;
  }

  std::string program_;
};

}  // namespace

std::unique_ptr<EchoSender> OpenSystemPingSender() {
  std::string program = FindSystemPing();
  if (program.empty()) return nullptr;
  return std::make_unique<SystemPingSender>(std::move(program));
}

}  // namespace ping_tool
