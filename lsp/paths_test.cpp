// Paths as the server compares them: the names a run opened made absolute against the
// run's folder, "." and ".." parts resolved by their text, "/" between parts.
#include "lsp/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(PathsTest, NamesMadeAbsoluteAndNormal) {
  struct Case {
    const char* folder;
    const char* name;
    const char* absolute;
  } cases[] = {
      {"/p", "main.src", "/p/main.src"},
      {"/p/src", "../lib/Video.mac", "/p/lib/Video.mac"},
      {"/p", "./a//b/./c.inc", "/p/a/b/c.inc"},
      {"/p", "/q/x.inc", "/q/x.inc"},
      {"/p", "..\\..\\..\\x", "/x"},  // never past the root
      {"C:/p", "lib\\Video.mac", "C:/p/lib/Video.mac"},
      {"/p", "D:\\x.inc", "D:/x.inc"},
  };
  for (const Case& c : cases) EXPECT_EQ(AbsolutePath(c.folder, c.name), c.absolute) << c.name;
  EXPECT_EQ(FolderOf("/p/main.src"), "/p");
  EXPECT_EQ(FolderOf("/main.src"), "/");
  EXPECT_EQ(FolderOf("main.src"), ".");
  EXPECT_EQ(LastPart("/p/Video.mac"), "Video.mac");
}

TEST(PathsTest, RelativeNamesFromAFolder) {
  EXPECT_EQ(RelativePath("/p", "/p/main.src"), "main.src");
  EXPECT_EQ(RelativePath("/p", "/p/sub/a.inc"), "sub/a.inc");
  EXPECT_EQ(RelativePath("/p/src", "/p/lib/Video.mac"), "../lib/Video.mac");
  EXPECT_EQ(RelativePath("/", "/a"), "a");
  EXPECT_EQ(RelativePath("C:/p", "D:/p/a"), "");  // no shared root
  for (const char* path : {"/p/main.src", "/p/sub/a.inc", "/q/r/s.mac"})
    EXPECT_EQ(AbsolutePath("/p/x", RelativePath("/p/x", path)), path);
}

}  // namespace
