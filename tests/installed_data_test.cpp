// The data installed with the engine, in folders the test makes: the installed book stands in
// for a working folder without book.bk, the installed tables for a configured folder without
// tables, and the user's own files win wherever they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book/book.h"
#include "egtb/egtb.h"
#include "helpers.h"
#include "interface/x.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

constexpr size_t ThreeMan = 29568;

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The working folder is a fresh one; the installed folder another, given as the platform gives
// it (with its separator). The table settings are put back afterwards.
class InstalledData : public testing::Test {
 protected:
  void SetUp() override {
    savedInstalled_ = InstalledTablePath, savedPath_ = EgtbPath, savedAvailable_ = EgtbAvailable;
    InstalledTablePath = installedFolder_;
    ReleaseTables();
  }
  void TearDown() override {
    FreeBook();
    ReleaseTables();
    InstalledTablePath = savedInstalled_;
    SetEgtbPath(savedPath_);
    EgtbAvailable = savedAvailable_;
  }
  // The presence test's files, of one byte each.
  static void WriteTables(const fs::path& folder) {
    for (const char* name : {"KQK.ftw", "KQK.ftb", "KRK.ftw", "KRK.ftb"}) Write(folder / name, "x");
  }
  static std::string Found(const char* name) {
    char path[4096];
    return FindTableFile(name, path, sizeof path) ? path : "(none)";
  }

  test::ScratchFolder working_{"working", test::ScratchFolder::Enter};
  test::ScratchFolder installed_{"installed"};
  const std::string installedFolder_ = installed_.Path().string() + "/";

 private:
  std::string savedInstalled_, savedPath_;
  bool savedAvailable_ = false;
};

TEST_F(InstalledData, BookOfTheWorkingFolderFirst) {
  // Books of different lengths tell which was read: 1.e4 installed, 1.d4 e5 the user's own.
  const std::string installedBook("\0\x34\x36\0", 4), ownBook("\0\x2a\x2c\x39\x37\0", 6);
  struct Case {
    const char* what;
    bool own, installed;
    std::string folder;  // the installed folder as given
    int64_t length;      // 0: no book
  };
  const Case cases[] = {
      {"neither", false, false, installedFolder_, 0},
      {"the installed one alone", false, true, installedFolder_, 4 + 50},
      {"both: the user's own", true, true, installedFolder_, 6 + 50},
      {"the user's own alone", true, false, installedFolder_, 6 + 50},
      {"no installed folder", false, true, "", 0},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove("book.bk", ignored);
    fs::remove(installed_ / "book.bk", ignored);
    if (c.own) Write("book.bk", ownBook);
    if (c.installed) Write(installed_ / "book.bk", installedBook);
    EXPECT_EQ(LoadBook(c.folder), c.length != 0) << c.what;
    EXPECT_EQ(BookLength, c.length) << c.what;
  }
  // The installed book is probed like any other.
  fs::remove("book.bk");
  ASSERT_TRUE(LoadBook(installedFolder_));
  NewGame();
  EXPECT_EQ(BookProbe(1), 1);
  EXPECT_EQ(BookCandidates[0].pair, 12 | 28 << 8);  // e2e4
}

TEST_F(InstalledData, TablesOfTheConfiguredFolderFirst) {
  test::ScratchFolder own("own");
  const std::string ownFolder = own.Path().string() + "/";
  WriteTables(installed_.Path());
  Write(installed_ / "KPK.ftw", "x");

  // A configured folder without tables: the installed ones are found, and used.
  SetEgtbPath(ownFolder);
  EXPECT_TRUE(EgtbAvailable);
  EXPECT_EQ(Found("kqk.FTW"), installedFolder_ + "KQK.ftw");
  EXPECT_EQ(Found("KPK.ftw"), installedFolder_ + "KPK.ftw");
  EXPECT_EQ(TablePath("KRK.ftb"), installedFolder_ + "KRK.ftb");

  // The working folder ("\\", the default) without tables likewise.
  SetEgtbPath("\\");
  EXPECT_TRUE(EgtbAvailable);
  EXPECT_EQ(Found("KQK.ftb"), installedFolder_ + "KQK.ftb");

  // A path set afresh without the presence test (as the settings file sets it) is the
  // configured folder again until the test is made for it.
  EgtbPath = ownFolder + "\\";
  EXPECT_EQ(Found("KQK.ftw"), "(none)");
  EXPECT_TRUE(TablesPresent());
  EXPECT_EQ(Found("KQK.ftw"), installedFolder_ + "KQK.ftw");

  // The configured folder's own tables win, and nothing of the installed folder is mixed in.
  WriteTables(own.Path());
  SetEgtbPath(ownFolder);
  EXPECT_TRUE(EgtbAvailable);
  EXPECT_EQ(Found("KQK.ftw"), ownFolder + "KQK.ftw");
  EXPECT_EQ(Found("KPK.ftw"), "(none)");

  // No tables in either folder, or no installed folder at all: none.
  test::ScratchFolder empty("empty");
  fs::remove_all(installed_.Path());
  fs::create_directory(installed_.Path());
  SetEgtbPath(empty.Path().string());
  EXPECT_FALSE(EgtbAvailable);
  WriteTables(installed_.Path());
  InstalledTablePath.clear();
  SetEgtbPath(empty.Path().string());
  EXPECT_FALSE(EgtbAvailable);
  EXPECT_EQ(Found("KQK.ftw"), "(none)");
}

TEST_F(InstalledData, InstalledTablesLoad) {
  const std::string bytes(ThreeMan, '\x05');
  for (const char* name : {"KQK.ftw", "KQK.ftb", "KRK.ftw", "KRK.ftb"})
    Write(installed_ / name, bytes);
  SetEgtbPath("\\");
  ASSERT_TRUE(EgtbAvailable);
  ASSERT_TRUE(LoadTable("KQK"));
  EXPECT_EQ(TableData[TableKQK][0][ThreeMan - 1], 5);
}

}  // namespace
}  // namespace velmo
