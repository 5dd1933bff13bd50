// Folders made and files appended to by a walk that follows no symbolic
// link: a link anywhere on the way, or at the end, is refused and nothing is
// made or written where it points; a FIFO is refused without waiting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/LinkFreePath.h"
#include "support/host_root.h"
#include "win32/errors.h"

namespace {

namespace fs = std::filesystem;

// Checks folder making, appending and the link check against a real host tree in which links lead
// out to a folder holding one file. Each test calls the functions with Windows paths, then looks
// at the native tree and at that outside folder, so a refusal must both return false and leave the
// link's target as it was. The fixture builds the tree afresh for each test.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LinkFreePath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The link target lies beside the root and not under it, so TearDown has to remove it
    // separately.
    outside_ = root_.path().string() + "_outside";
    fs::create_directories(outside_);
    std::ofstream(outside_ / "victim.txt") << "kept";
    fs::create_directories(C() / "real");
    fs::create_directory_symlink(outside_, C() / "link");
    fs::create_directory_symlink(outside_, C() / "real" / "dirlink");
    fs::create_symlink(outside_ / "victim.txt", C() / "real" / "filelink");
  }
  void TearDown() override { fs::remove_all(outside_); }
  fs::path C() const { return root_.path() / "C"; }

  testing_support::ScopedHostRoot root_;
  fs::path outside_;
};

TEST_F(LinkFreePath, FoldersAreMadeOnlyWhereNoLinkLies) {
  EXPECT_TRUE(MakeFolderWithoutLinks(L"C:\\real\\new", false));
  EXPECT_TRUE(fs::is_directory(C() / "real" / "new"));
  EXPECT_FALSE(MakeFolderWithoutLinks(L"C:\\REAL\\new\\", false));  // letter case as the host maps it
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // With true as the second argument a folder that already exists counts as success; with false
  // the same call fails with ERROR_ALREADY_EXISTS.
  EXPECT_TRUE(MakeFolderWithoutLinks(L"C:\\real\\new", true));

  const struct {
    const wchar_t* path;
    DWORD error;
  } refused[] = {
      {L"C:\\link\\new", ERROR_ACCESS_DENIED},      // a link on the way
      {L"C:\\real\\dirlink", ERROR_ACCESS_DENIED},  // the folder itself is a link
      {L"C:\\real\\filelink", ERROR_ACCESS_DENIED},
      {L"C:\\missing\\new", ERROR_PATH_NOT_FOUND},
      {L"C:\\real\\..\\..\\..\\escape", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(fs::path(r.path).string());
    std::string why;
    // Existing folders are tolerated here, so the refusal of dirlink comes from the link and not
    // from the name being taken.
    EXPECT_FALSE(MakeFolderWithoutLinks(r.path, true, &why));
    EXPECT_EQ(GetLastError(), r.error) << why;
    EXPECT_FALSE(why.empty());
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
  // From C/real, three steps up pass C and the root, so a walk that obeyed them would make
  // "escape" beside the root.
  EXPECT_FALSE(fs::exists(root_.path().parent_path() / "escape"));
}

TEST_F(LinkFreePath, AppendsGoOnlyToARegularFileReachedWithoutALink) {
  EXPECT_TRUE(AppendWithoutLinks(L"C:\\real\\log.txt", "one "));
  EXPECT_TRUE(AppendWithoutLinks(L"C:\\real\\log.txt", "two"));
  EXPECT_EQ(Read(C() / "real" / "log.txt"), "one two");
  EXPECT_TRUE(IsLinkFreePath(L"C:\\real\\log.txt"));

  // Nobody reads this FIFO, so a plain blocking open for writing would wait forever; the
  // one-second limit below guards against such a wait.
  ASSERT_EQ(::mkfifo((C() / "real" / "fifo").c_str(), 0600), 0);
  for (const wchar_t* path : {L"C:\\link\\log.txt", L"C:\\real\\filelink", L"C:\\real\\dirlink\\log.txt",
                              L"C:\\real\\fifo", L"C:\\real"}) {
    SCOPED_TRACE(fs::path(path).string());
    const auto begin = std::chrono::steady_clock::now();
    std::string why;
    EXPECT_FALSE(AppendWithoutLinks(path, "x", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
  }
  EXPECT_FALSE(IsLinkFreePath(L"C:\\real\\filelink"));
  EXPECT_FALSE(IsLinkFreePath(L"C:\\link\\not\\there"));
  EXPECT_EQ(Read(outside_ / "victim.txt"), "kept");
  // Only victim.txt may be there: a log.txt would mean an append had passed through a link.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
}

}  // namespace
