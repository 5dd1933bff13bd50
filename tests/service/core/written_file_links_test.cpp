// Files the service writes in its install folder (log.txt) and its log store
// (Event_Recorder.txt): a symbolic link or a FIFO at the name is never
// written through, truncated or waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "service/EventRecorder.h"
#include "service/MbimResponseLog.h"
#include "support/captured_output.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

namespace fs = std::filesystem;

// Plants a symbolic link and then a FIFO at the name of a service file, runs a write, and checks
// three things: the write reports failure, it returns within a second, and the file behind the
// link keeps its text. The table pairs a file name with a callable, so one loop covers the event
// recorder and both operations on the response log. The loop rewrites the target and replaces the
// name before a write, so no case depends on the one before it.
TEST(WrittenFileLinks, NoWriteGoesThroughALinkOrWaitsOnAFifo) {
  testing_support::ScopedHostRoot root;
  const fs::path outside = root.path().parent_path() / (root.path().filename().string() + "-outside");
  fs::create_directories(outside);
  const fs::path target = outside / "target.txt";
  const fs::path store = root.path() / "C" / "store";
  fs::create_directories(store);
  const fs::path logTxt = MbimResponseLogPath();
  fs::create_directories(logTxt.parent_path());
  struct Writer {
    const char* what;
    fs::path name;
    std::function<bool()> write;  // true when the write reports success
  };
  const unsigned char answer[] = {'O', 'K'};
  const Writer writers[] = {
      {"event recorder", store / "Event_Recorder.txt",
       [&] {
         // The result is taken before the close, which runs whether or not the open succeeded.
         const bool opened = InitHistoryEvent(win32::host::ToWindows(store)) == 0;
         CloseHistoryEvent();
         return opened;
       }},
      {"log.txt append", logTxt, [&] { return AppendToMbimResponseLog(answer, sizeof answer); }},
      {"log.txt clear", logTxt,
       [&] {
         // The clear gives no result to this test, so the fixed false merely satisfies the shared
         // check; the time limit and the target's text decide this case.
         ClearMbimResponseLog();
         return false;
       }},
  };
  for (const auto& w : writers) {
    for (const bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(w.what) + (fifo ? ", FIFO" : ", link"));
      std::ofstream(target, std::ios::binary) << "outside";
      std::error_code ec;
      // Removing a symbolic link deletes the link and not its target.
      fs::remove(w.name, ec);
      if (fifo) {
        ASSERT_EQ(::mkfifo(w.name.c_str(), 0600), 0);
      } else {
        fs::create_symlink(target, w.name);
      }
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(w.write());
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
      EXPECT_EQ(testing_support::ReadFile(target), "outside");
      fs::remove(w.name, ec);
    }
  }
  fs::remove_all(outside);
}

}  // namespace
