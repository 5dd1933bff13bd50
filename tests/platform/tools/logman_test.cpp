// The logman stand-in through the interpreter, as the service runs it: a
// session's life with providers added, unknown sessions, sequence numbering
// and circular wrapping at a small -max with a fast session rate, the refused
// -max 0, and the autologger's registry layout with the boot files that
// "kt590-host boot" makes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/trace_records.h"
#include "support/host_root.h"
#include "support/tool_run.h"
#include "win32/errors.h"
#include "win32/host_tasks.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace fs = std::filesystem;
using testing_support::ReadFileText;
using testing_support::RunTool;

namespace {

// Drives trace sessions from creation to their end and checks the text and exit codes of commands,
// the files written, and the background writers recorded under Tools/Tasks. A create command
// returns while a separate writer process goes on filling the file, so tests poll with Eventually
// instead of expecting data at once. Stop and delete, in contrast, must leave no record by the
// time they return. The session rate set in SetUp decides how soon files fill, and the fixture
// tests' waits rest on it.
constexpr const char* kDone = "The command completed successfully.\r\n";
constexpr const char* kNotFound = "Error:\r\nData Collector Set was not found.\r\n";

class LogmanTest : public testing::Test {
 protected:
  void SetUp() override {
    c_ = root_.path() / "C";
    fs::create_directories(c_ / "t");
    // At 4,000,000 bytes a second, 1 MB takes about 0.26 s, so a limit of -max 1 is reached
    // quickly.
    std::ofstream(root_.path() / "facts.ini") << "[Tools]\nSessionBytesPerSecond=4000000\n";
  }

  testing_support::ToolRun Cmd(const std::string& line) { return RunTool("cmd /c " + line); }

  // Waits up to 10 s for `done`.
  template <class F>
  bool Eventually(F done) {
    // done is tried at least once, and again after each sleep before the deadline is looked at, so
    // a late success still counts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // A missing file counts as 0 bytes, so callers can poll for a file that has not been made yet.
  std::uintmax_t Size(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
  }

  // What a running session's file holds at this moment: one read of the
  // size it has now, so that a file growing faster than it is read is still
  // read to an end.
  static std::string Written(const fs::path& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (ec) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream in(p, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Drops the zero bytes left at the end if the read gave fewer than the size promised.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }

  // Counts one entry for each running writer. If the folder cannot be opened, the iterator with ec
  // starts at its end and the count is 0.
  int RecordedTasks() {
    int n = 0;
    std::error_code ec;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_.path() / "Tools" / "Tasks", ec)) ++n;
    return n;
  }

  // Gives the GUID as raw bytes, the form in which it is searched for in a trace file. Text that
  // does not parse as a GUID is taken as a provider name and turned into its derived GUID.
  static std::string GuidBytes(const std::string& guidOrName) {
    tools::Guid g{};
    if (!tools::ParseGuid(guidOrName, g)) g = tools::GuidFromName(guidOrName);
    return std::string(reinterpret_cast<const char*>(g.data()), g.size());
  }

  testing_support::ScopedHostRoot root_;
  fs::path c_;
};

TEST_F(LogmanTest, ASessionsLife) {
  const fs::path file = c_ / "t" / "wwan.etl";
  auto run = Cmd(R"(logman create trace "Wwan" -ow -o "C:\t\wwan.etl" -p {12345678-1234-1234-1234-123456789ABC} )"
                 R"(0xffffffffffffffff 0xff -ct system -nb 16 20000 -bs 1024 -mode Circular -f bincirc -max 500 -ets)");
  EXPECT_EQ(run.out, kDone);
  EXPECT_EQ(run.exitCode, 0u);
  // 100,000 bytes take about 25 ms at the set rate; waiting for them gives the checks below a file
  // start and provider records to find.
  ASSERT_TRUE(Eventually([&] { return Size(file) > 100000; }));
  EXPECT_EQ(Written(file).substr(0, 8), "KT590ETL");
  EXPECT_NE(Written(file).find(GuidBytes("{12345678-1234-1234-1234-123456789ABC}")), std::string::npos);
  EXPECT_EQ(RecordedTasks(), 1);

  // A second create of the name is refused; updates add providers.
  run = Cmd(R"(logman create trace -n Wwan -o "C:\t\other.etl" -ets)");
  // 183 is ERROR_ALREADY_EXISTS. The clash is over the session's name, not the file's, since
  // other.etl was never made.
  EXPECT_EQ(run.exitCode, 183u);
  EXPECT_EQ(run.out, "Error:\r\nCannot create a file when that file already exists.\r\n");
  EXPECT_EQ(Cmd("logman update Wwan -ct system -ets -p Microsoft-Windows-NDIS 0xFFFFFFFF 0xFF").out, kDone);
  // The name can follow the verb directly or come after trace -n, and keywords can be a list in
  // parentheses.
  EXPECT_EQ(Cmd("logman update trace -n Wwan -ct system -ets -p Microsoft-Windows-USB-UCX "
                "(Default,StateMachine,FullDataBusTrace)")
                .out,
            kDone);
  // The running writer may take up new providers only after update has returned, so this polls.
  // The lower-case name must give the same GUID as the mixed-case one in the command.
  EXPECT_TRUE(Eventually([&] {
    const std::string text = Written(file);
    return text.find(GuidBytes("Microsoft-Windows-NDIS")) != std::string::npos &&
           text.find(GuidBytes("microsoft-windows-usb-ucx")) != std::string::npos;
  }));

  // Stop ends the writer: the file no longer grows.
  EXPECT_EQ(Cmd(R"(logman stop "Wwan" -ets)").out, kDone);
  // Checked without polling: the record has to be gone by the time stop returns.
  EXPECT_EQ(RecordedTasks(), 0);
  const auto stopped = Size(file);
  // A writer still alive would add about 1.2 MB in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Size(file), stopped);
  // A stopped event-trace session is gone: a second stop or a delete finds
  // nothing, and the name can be created again.
  run = Cmd("logman stop -n Wwan -ets");
  EXPECT_EQ(run.out, kNotFound);
  EXPECT_NE(run.exitCode, 0u);
  EXPECT_EQ(Cmd("logman delete -n Wwan -ets").out, kNotFound);
  run = Cmd(R"(logman create trace "Wwan" -ow -o "C:\t\again.etl" -ct system -mode Circular -max 500 -ets)");
  EXPECT_EQ(run.out, kDone);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(Eventually([&] { return Size(c_ / "t" / "again.etl") > 0; }));
  // Delete meets a running session here and has to end its writer too, as the count of 0 below
  // shows.
  EXPECT_EQ(Cmd("logman delete -n Wwan -ets").out, kDone);
  EXPECT_EQ(Cmd("logman delete -n Wwan -ets").out, kNotFound);
  EXPECT_EQ(RecordedTasks(), 0);
}

// The two Seq lines lack a usable limit in different ways: one gives -max 0, the other leaves -max
// out. Without a limit a numbered sequence has no point at which to move to the next file, so both
// are refused.
TEST_F(LogmanTest, UnknownSessionsAndRefusedLines) {
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"logman stop -n Nobody -ets", kNotFound},
      {R"(logman stop "Nobody" -ets)", kNotFound},
      {"logman delete -n Nobody -ets", kNotFound},
      {"logman update Nobody -ct system -ets -p Microsoft-Windows-NDIS 0xFFFFFFFF 0xFF", kNotFound},
      {R"(logman delete "autosession\Nobody" )", kNotFound},
      {R"(logman create trace -n Seq -o "C:\t\net_wwan_trace_%d.etl" -ets -ct system -nb 128 640 -bs 512 )"
       R"(-mode localsequencenewfile -max 0)",
       "Error:\r\nThe parameter is incorrect.\r\n"},
      {R"(logman create trace -n Seq -o "C:\t\s_%d.etl" -ets -mode localsequencenewfile)",
       "Error:\r\nThe parameter is incorrect.\r\n"},
      {"logman frobnicate -n X", "Error:\r\nThe parameter is incorrect.\r\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    const auto run = Cmd(k.line);
    EXPECT_EQ(run.out, k.out);
    EXPECT_NE(run.exitCode, 0u);
  }
  EXPECT_EQ(RecordedTasks(), 0);
  // Numbering starts at 1, so this is the file an accepted line would have made first.
  EXPECT_FALSE(fs::exists(c_ / "t" / "net_wwan_trace_1.etl"));
}

TEST_F(LogmanTest, ASequenceMovesToTheNextNumberAtMax) {
  EXPECT_EQ(Cmd(R"(logman create trace Ril -o "C:\t\ihvril_%d.etl" -ets -ct system -nb 40 200 -bs 512 -ft 25 )"
                R"(-mode localsequencenewfile -max 1)")
                .out,
            kDone);
  // File 3 appears only after files 1 and 2 have filled, so their sizes are final; at 0.26 s each
  // that takes about half a second.
  ASSERT_TRUE(Eventually([&] { return fs::exists(c_ / "t" / "ihvril_3.etl"); }));
  EXPECT_EQ(Cmd("logman stop -n Ril -ets").exitCode, 0u);
  for (const char* name : {"ihvril_1.etl", "ihvril_2.etl"}) {
    SCOPED_TRACE(name);
    // A finished file lies within 24,576 bytes of the limit but not over it: above 1,024,000 and
    // at most 1,048,576 bytes.
    EXPECT_LE(Size(c_ / "t" / name), 1024u * 1024u);
    EXPECT_GT(Size(c_ / "t" / name), 1000u * 1024u);
    EXPECT_EQ(ReadFileText((c_ / "t" / name).string()).substr(0, 8), "KT590ETL");
  }
  EXPECT_FALSE(fs::exists(c_ / "t" / "ihvril_%d.etl"));
}

TEST_F(LogmanTest, ACircularFileWrapsAtMax) {
  const fs::path file = c_ / "t" / "circ.etl";
  EXPECT_EQ(Cmd(R"(logman start Circ -ct system -p {12345678-1234-1234-1234-123456789ABC} 0xFFFFFFFF 0x9 )"
                R"(-o "C:\t\circ.etl" -nb 16 200 -bs 1024 -mode Circular -f bincirc -max 1 -ets)")
                .out,
            kDone);
  // At 4 MB/s the file has wrapped several times within two seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(Cmd("logman stop Circ -ets").exitCode, 0u);
  // In 1.5 s about 6,000,000 bytes are written, nearly six times the limit, so a size just under 1
  // MB shows old data being overwritten.
  EXPECT_GT(Size(file), 1000u * 1024u);
  EXPECT_LE(Size(file), 1024u * 1024u);
  // The marker at the front has to survive wrapping.
  EXPECT_EQ(ReadFileText(file.string()).substr(0, 8), "KT590ETL");
}

TEST_F(LogmanTest, AnAutologgerIsConfiguredInTheRegistryAndStartsAtBoot) {
  // The autosession prefix stores settings instead of starting a writer, so boot_ril.etl must not
  // exist until the boot below.
  EXPECT_EQ(Cmd(R"(logman create trace autosession\RilBoot -o boot_ril.etl -max 100 -nb 50 200 -bs 512 -ft 60 )"
                R"(-ct system -ets)")
                .out,
            kDone);
  EXPECT_EQ(Cmd(R"(logman update autosession\RilBoot -ct system -ets -p Microsoft-Windows-NDIS 0xFFFFFFFF 0xFF)").out,
            kDone);
  EXPECT_EQ(Cmd(R"(logman update autosession\RilBoot -ct system -ets -p {12345678-1234-1234-1234-123456789ABC} )"
                R"(0x9 0x4)")
                .out,
            kDone);
  const std::wstring key = L"SYSTEM\\CurrentControlSet\\Control\\WMI\\Autologger\\RilBoot";
  // Names a value that cannot be read and returns 0 for it, so the remaining checks still run.
  auto dword = [&](const std::wstring& sub, const wchar_t* name) {
    DWORD v = 0, size = sizeof v;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, sub.c_str(), name, RRF_RT_REG_DWORD, nullptr, &v, &size),
              ERROR_SUCCESS)
        << name;
    return v;
  };
  wchar_t text[64] = {};
  // In bytes, not characters, as the registry call expects.
  DWORD size = sizeof text;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"FileName", RRF_RT_REG_SZ, nullptr, text, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, L"boot_ril.etl");
  // These values follow the options in order: -max 100, -nb 50 200, -bs 512, -ft 60.
  EXPECT_EQ(dword(key, L"MaxFileSize"), 100u);
  EXPECT_EQ(dword(key, L"MinimumBuffers"), 50u);
  EXPECT_EQ(dword(key, L"MaximumBuffers"), 200u);
  EXPECT_EQ(dword(key, L"BufferSize"), 512u);
  EXPECT_EQ(dword(key, L"FlushTimer"), 60u);
  EXPECT_EQ(dword(key, L"ClockType"), 2u);
  EXPECT_EQ(dword(key, L"Start"), 1u);
  const std::wstring mine = key + L"\\{12345678-1234-1234-1234-123456789ABC}";
  // Of the pair 0x9 0x4, the second is the level and the first the keyword mask.
  EXPECT_EQ(dword(mine, L"EnableLevel"), 4u);
  EXPECT_EQ(dword(mine, L"Enabled"), 1u);
  unsigned long long keywords = 0;
  // size still holds the length of the file name read above, so it has to be set again for this
  // 8-byte value.
  size = sizeof keywords;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, mine.c_str(), L"MatchAnyKeyword", RRF_RT_REG_QWORD, nullptr, &keywords,
                         &size),
            ERROR_SUCCESS);
  EXPECT_EQ(keywords, 0x9u);
  // A named provider's key is its stable GUID.
  const std::wstring named =
      key + L"\\" + win32::Utf8ToWide(tools::GuidText(tools::GuidFromName("Microsoft-Windows-NDIS")));
  EXPECT_EQ(dword(named, L"EnableLevel"), 0xFFu);
  EXPECT_EQ(tools::GuidFromName("Microsoft-Windows-NDIS"), tools::GuidFromName("microsoft-windows-ndis"));
  EXPECT_NE(tools::GuidFromName("Microsoft-Windows-NDIS"), tools::GuidFromName("Microsoft-Windows-NDIS-PacketCapture"));

  // A boot starts it, writing its bare file name in System32.
  const fs::path bootFile = c_ / "Windows" / "System32" / "boot_ril.etl";
  EXPECT_FALSE(fs::exists(bootFile));
  const auto boot = RunTool(std::string(KT590_HOST_TOOL) + " boot");
  EXPECT_EQ(boot.exitCode, 0u) << boot.err;
  ASSERT_TRUE(Eventually([&] { return Size(bootFile) > 10000; }));
  EXPECT_EQ(RecordedTasks(), 1);
  // The running session goes by its bare name; the stored settings stay until the delete with the
  // prefix removes the key.
  EXPECT_EQ(Cmd("logman stop -n RilBoot -ets").exitCode, 0u);
  EXPECT_EQ(Cmd(R"(logman delete "autosession\RilBoot" )").out, kDone);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

TEST_F(LogmanTest, StopToolsEndsTheWritersAndAWriterEndsWithItsFile) {
  EXPECT_EQ(Cmd(R"(logman create trace -n A -o "C:\t\a.etl" -mode Circular -f bincirc -max 300 -ct system -ets)").out,
            kDone);
  EXPECT_EQ(Cmd(R"(logman create trace -n B -o "C:\t\b.etl" -mode Circular -f bincirc -max 300 -ct system -ets)").out,
            kDone);
  ASSERT_TRUE(Eventually([&] { return Size(c_ / "t" / "a.etl") > 0 && Size(c_ / "t" / "b.etl") > 0; }));
  EXPECT_EQ(RecordedTasks(), 2);
  // A writer whose file is removed ends by itself.
  fs::remove(c_ / "t" / "b.etl");
  EXPECT_TRUE(Eventually([&] { return RecordedTasks() == 1; }));
  const auto stop = RunTool(std::string(KT590_HOST_TOOL) + " stop-tools");
  // Only A is left to end, since B's writer has already gone by itself.
  EXPECT_EQ(stop.out, "1 background process(es) ended\n");
  EXPECT_EQ(RecordedTasks(), 0);
  const auto size = Size(c_ / "t" / "a.etl");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Size(c_ / "t" / "a.etl"), size);
}

// Uses no fixture because the test deletes the host root itself while the writer is running.
TEST(LogmanWriterTest, AWriterEndsWhenItsHostRootDisappears) {
  pid_t writer = 0;
  {
    testing_support::ScopedHostRoot root;
    fs::create_directories(root.path() / "C" / "t");
    ASSERT_EQ(RunTool(R"(cmd /c logman create trace -n A -o "C:\t\a.etl" -ets)").exitCode, 0u);
    // Task records are named by process id, and the new root has just one writer, so the loop
    // leaves its id. Zero afterwards means no record was found.
    for (const auto& e : fs::directory_iterator(root.path() / "Tools" / "Tasks"))
      writer = static_cast<pid_t>(std::stol(e.path().filename().string()));
    ASSERT_GT(writer, 0);
    // Process ids are reused, so the start time identifies this writer: a later process with the
    // same id would show another one.
    const std::string start = win32::host::ProcessStartTime(writer);
    ASSERT_FALSE(start.empty());
    // Gone from under it, records included: nothing is left to stop it.
    fs::remove_all(root.path());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (win32::host::ProcessStartTime(writer) == start && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Any change in the start time counts as the writer's end; reaching the deadline with the same
    // time fails.
    EXPECT_NE(win32::host::ProcessStartTime(writer), start) << "the writer " << writer << " still runs";
  }
}

}  // namespace
