// Documents are named by "file" URIs in the protocol and by paths in the tools: the one
// turned into the other, percent-encoding undone and made.
#include "lsp/uri.h"

#include <gtest/gtest.h>

namespace {

TEST(UriTest, PathsOfFileUris) {
  struct Case {
    const char* uri;
    const char* path;
  } cases[] = {
      {"file:///home/q/main.src", "/home/q/main.src"},
      {"file:///home/q/my%20dir/%D0%9F.src", "/home/q/my dir/\xD0\x9F.src"},
      {"file:///home/q/%8F.src", "/home/q/\x8F.src"},  // a CP866 name stays its bytes
      {"FILE://localhost/x", "/x"},
      {"file:///C:/src/main.src", "C:/src/main.src"},
      {"file:///c%3A/src/main.src", "C:/src/main.src"},
      {"file://server/share/a.mac", "//server/share/a.mac"},
      {"file:///a%2", "/a%2"},  // a broken escape is its bytes
      {"file:///a?x#y", "/a"},
  };
  for (const Case& c : cases) {
    std::string path;
    ASSERT_TRUE(PathFromUri(c.uri, &path)) << c.uri;
    EXPECT_EQ(path, c.path) << c.uri;
  }
  std::string path;
  EXPECT_FALSE(PathFromUri("untitled:Untitled-1", &path));
  EXPECT_FALSE(PathFromUri("http://x/y", &path));
  EXPECT_FALSE(PathFromUri("file:///a%00b", &path));
  EXPECT_FALSE(PathFromUri("file://", &path));
}

TEST(UriTest, UrisOfPathsComeBackAsThePaths) {
  const char* paths[] = {"/home/q/main.src", "/tmp/a b/\xD0\x9F%#?.mac", "C:/src/Video.mac",
                         "//server/share/x.inc"};
  for (const char* path : paths) {
    std::string back;
    ASSERT_TRUE(PathFromUri(UriFromPath(path), &back)) << path;
    EXPECT_EQ(back, path);
  }
  EXPECT_EQ(UriFromPath("/a b/c.src"), "file:///a%20b/c.src");
  EXPECT_EQ(UriFromPath("C:\\src\\m.src"), "file:///C:/src/m.src");
}

}  // namespace
