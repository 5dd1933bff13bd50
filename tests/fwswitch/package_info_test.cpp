// Reading a package folder's "package_info.xml": the carriers in file order
// with their folder, missing parts read as empty texts, the root's own
// "CarrierList" child only, a second read appending, and a description that
// is not a regular file refused without waiting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "fwswitch/CFwSwitchServiceFunction.h"
#include "fwswitch/PackageInfoReader.h"
#include "support/host_root.h"

namespace {

void Write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(PackageInfo, ReadsCarriersInOrderWithTheirFolder) {
  const std::string xml =
      "<?xml version=\"1.0\"?><!-- c --><Package><Other/><CarrierList>"
      "<Carrier id=\"20001\" ver=\"1\"><FWImage file=\"fw_a.fwx\"/><CustPack file=\"nvm_20001.fwx\"/></Carrier>"
      "<Carrier id=\"20002\"><CustPack file=\"nvm_20002.fwx\"/></Carrier>"
      "<Carrier><FWImage/></Carrier>"
      "</CarrierList><CarrierList><Carrier id=\"9\"/></CarrierList></Package>";
  std::list<CarrierPackage> out;
  fwswitch::ReadPackageInfo(xml.data(), xml.size(), L"D:\\pkg", out);
  ASSERT_EQ(out.size(), 3u);
  auto it = out.begin();
  EXPECT_EQ(it->carrierId, CStringW(L"20001"));
  EXPECT_EQ(it->fwImage, CStringW(L"fw_a.fwx"));
  EXPECT_EQ(it->custPack, CStringW(L"nvm_20001.fwx"));
  EXPECT_EQ(it->folder, CStringW(L"D:\\pkg"));
  ++it;
  EXPECT_EQ(it->fwImage, CStringW());
  EXPECT_EQ(it->custPack, CStringW(L"nvm_20002.fwx"));
  ++it;
  EXPECT_EQ(it->carrierId, CStringW());

  const char* nothing[] = {"<CarrierList><Carrier id=\"1\"/></CarrierList>", "<Package/>", "not xml <", ""};
  for (const char* text : nothing) {
    std::list<CarrierPackage> none;
    fwswitch::ReadPackageInfo(text, std::strlen(text), L"D:\\pkg", none);
    EXPECT_TRUE(none.empty()) << text;
  }
}

TEST(PackageInfo, FolderReadsAppendAndMissingOrOddFilesAreTold) {
  testing_support::ScopedHostRoot root;
  Write(root.path() / "D" / "pkg" / "package_info.xml",
        "<P><CarrierList><Carrier id=\"1\"><FWImage file=\"a\"/><CustPack file=\"b\"/></Carrier></CarrierList></P>");
  std::list<CarrierPackage> list;
  EXPECT_TRUE(CFwSwitchServiceFunction::ParseFilePath(L"D:\\pkg", list));
  EXPECT_TRUE(CFwSwitchServiceFunction::ParseFilePath(L"D:\\pkg\\", list));
  ASSERT_EQ(list.size(), 2u);  // the same folder twice lists it twice
  EXPECT_EQ(list.back().folder, CStringW(L"D:\\pkg"));

  EXPECT_FALSE(CFwSwitchServiceFunction::ParseFilePath(L"D:\\none", list));

  // A FIFO in its place is refused at once: it exists, so no message, and
  // nothing is added.
  std::filesystem::create_directories(root.path() / "D" / "fifo");
  ASSERT_EQ(::mkfifo((root.path() / "D" / "fifo" / "package_info.xml").c_str(), 0600), 0);
  EXPECT_TRUE(CFwSwitchServiceFunction::ParseFilePath(L"D:\\fifo", list));
  EXPECT_EQ(list.size(), 2u);
}

}  // namespace
