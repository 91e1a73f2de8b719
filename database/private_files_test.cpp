#include "database/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace tillora
