#include "database/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "rows/testdata/test_db.h"
#include "schema/testdata/files.h"

namespace tillora {
namespace {

using testdata::mode_of;

// The window's folders and what its web engine makes inside them (with the
// wide modes a library asks for) are private under any creation mask, and a
// folder that was already there keeps its permissions.
TEST(PrivateFiles, WhatTheProcessMakesIsPrivateWhateverTheMask) {
  testing::TempDir dir;
  const std::string cache = dir.file("home/.cache/tillora");
  ::mkdir(dir.file("home").c_str(), 0755);
  ::chmod(dir.file("home").c_str(), 0755);
  unsigned engine_folder = 0, engine_file = 0;
  {
    testdata::NoCreationMask wide_open;
    ASSERT_TRUE(create_private_folders(cache).has_value());
    keep_new_files_private();
    ASSERT_EQ(::mkdir((cache + "/WebKitCache").c_str(), 0777), 0);
    const int fd = ::open((cache + "/WebKitCache/entry").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    engine_folder = mode_of(cache + "/WebKitCache");
    engine_file = mode_of(cache + "/WebKitCache/entry");
  }
  EXPECT_EQ(mode_of(dir.file("home/.cache")), 0700u);
  EXPECT_EQ(mode_of(cache), 0700u);
  EXPECT_EQ(engine_folder, 0700u);
  EXPECT_EQ(engine_file, 0600u);
  EXPECT_EQ(mode_of(dir.file("home")), 0755u) << "a folder that was there is left as it was";
}

// A fresh data file is moved into place only where nothing is named yet: a
// dangling symbolic link looks absent to an existence test, but the name is
// taken, and neither it, a file nor a folder there is ever replaced.
TEST(PrivateFiles, AMoveNeverReplacesWhatIsNamedThere) {
  testing::TempDir dir;
  const std::string from = dir.file("new.db");
  ::symlink(dir.file("elsewhere/target.db").c_str(), dir.file("link.db").c_str());
  testdata::put_bytes(dir.file("file.db"), "kept");
  ::mkdir(dir.file("folder.db").c_str(), 0700);
  for (const char* name : {"link.db", "file.db", "folder.db"}) {
    SCOPED_TRACE(name);
    testdata::put_bytes(from, "fresh");
    int error = 0;
    EXPECT_EQ(move_no_replace(from, dir.file(name), error), MoveResult::target_exists);
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(testdata::file_bytes(from), "fresh") << "the new file stays for its maker to remove";
  }
  struct stat st{};
  EXPECT_TRUE(::lstat(dir.file("link.db").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere/target.db")));
  EXPECT_EQ(testdata::file_bytes(dir.file("file.db")), "kept");

  int error = 0;
  EXPECT_EQ(move_no_replace(from, dir.file("free.db"), error), MoveResult::moved);
  EXPECT_EQ(testdata::file_bytes(dir.file("free.db")), "fresh");
  EXPECT_FALSE(std::filesystem::exists(from));
}

}  // namespace
}  // namespace tillora
