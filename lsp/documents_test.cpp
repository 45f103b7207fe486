// The documents the editor has open: their text as the tools read it (CP866 bytes), kept up
// to date by whole and incremental changes, and their lines as the protocol counts them.
#include "lsp/documents.h"

#include <gtest/gtest.h>

namespace {

// Builds the item that OpenDocument takes. The version is 1, so a test that sends 2 or more can
// see that a change updated it.
Json Open(const std::string& uri, const std::string& text) {
  return Json{{"uri", uri}, {"languageId", ""}, {"version", 1}, {"text", text}};
}

// One ranged change: from line l1, character c1 up to but not including l2, c2, all counted from
// 0. Equal ends make a pure insertion, and an empty text a deletion.
Json Edit(uint32_t l1, uint32_t c1, uint32_t l2, uint32_t c2, const std::string& text) {
  return Json{{"range", {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}}},
              {"text", text}};
}

Json Changes(const std::string& uri, int version, Json changes) {
  return Json{{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", changes}};
}

TEST(DocumentsTest, OpenedTextIsCp866BytesAndLibrariesAreKnownByName) {
  DocumentStore store;
  Document* d = OpenDocument(&store, Open("file:///p/main.src", "\xD0\x9F\r\nx"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->path, "/p/main.src");
  // The two UTF-8 bytes D0 9F are one Cyrillic letter, the single byte 8F in CP866; the CR LF
  // stays as it was.
  EXPECT_EQ(d->bytes, "\x8F\r\nx");
  EXPECT_FALSE(d->library);
  EXPECT_TRUE(OpenDocument(&store, Open("file:///p/VIDEO.MAC", ""))->library);
  EXPECT_TRUE(IsLibraryName("a.mac"));
  EXPECT_FALSE(IsLibraryName("mac"));
  EXPECT_FALSE(IsLibraryName("a.mach"));
  // Compares pointers, not contents: both lookups must reach the same stored document.
  EXPECT_EQ(FindDocumentByPath(&store, "/p/main.src"), FindDocument(&store, "file:///p/main.src"));
  EXPECT_FALSE(OpenDocument(&store, Json{{"uri", "file:///x"}}));  // no text
  // Ends the life of the document d points to, so d must not be used past this line.
  CloseDocument(&store, "file:///p/main.src");
  EXPECT_FALSE(FindDocument(&store, "file:///p/main.src"));
}

TEST(DocumentsTest, IncrementalChangesOverMixedLineEnds) {
  struct Case {
    const char* name;
    Json changes;
    const char* after;
  } cases[] = {
      {"insert in the middle line", Json::array({Edit(1, 1, 1, 1, "X")}), "ab\r\ncXd\nef\rgh"},
      {"join two lines over CR LF", Json::array({Edit(0, 2, 1, 0, "")}), "abcd\nef\rgh"},
      {"join over a lone CR", Json::array({Edit(2, 2, 3, 0, "")}), "ab\r\ncd\nefgh"},
      {"past a line's end is its end", Json::array({Edit(0, 9, 0, 99, "!")}), "ab!\r\ncd\nef\rgh"},
      {"past the last line is the end", Json::array({Edit(9, 0, 9, 0, "\r\nz")}), "ab\r\ncd\nef\rgh\r\nz"},
      {"an end in front of the start inserts", Json::array({Edit(1, 2, 0, 0, "-")}), "ab\r\ncd-\nef\rgh"},
      {"changes apply in order", Json::array({Edit(0, 0, 0, 0, "1\n"), Edit(1, 0, 1, 2, "\xD0\xAF")}),
       "1\n\x9F\r\ncd\nef\rgh"},
      {"a whole text", Json::array({Json{{"text", "new"}}}), "new"},
      {"the whole text, then a range in it", Json::array({Json{{"text", "a\nb"}}, Edit(1, 0, 1, 1, "c")}),
       "a\nc"},
  };
  for (const Case& c : cases) {
    DocumentStore store;
    OpenDocument(&store, Open("file:///m.src", "ab\r\ncd\nef\rgh"));
    Document* d = ChangeDocument(&store, Changes("file:///m.src", 2, c.changes));
    ASSERT_TRUE(d) << c.name;
    EXPECT_EQ(d->bytes, c.after) << c.name;
    EXPECT_EQ(d->version, 2) << c.name;
    // An index built from the final bytes must equal the one kept through the edits; a stale index
    // could go unseen in the bytes when no later change uses it.
    LineStarts fresh;
    IndexLineStarts(d->bytes, &fresh);
    EXPECT_EQ(d->lines.starts, fresh.starts) << c.name;
  }
}

// An unknown document or a missing contentChanges list gives nullptr, but a bad entry within a
// list is only skipped. The entry whose range is "x" must not pass for a whole-text change, which
// would leave "1" in place of "abc"; the good edit after it still applies.
TEST(DocumentsTest, ChangesThatAreNoChangesAreDropped) {
  DocumentStore store;
  OpenDocument(&store, Open("file:///m.src", "abc"));
  EXPECT_FALSE(ChangeDocument(&store, Changes("file:///other.src", 2, Json::array())));
  EXPECT_FALSE(ChangeDocument(&store, Json{{"textDocument", {{"uri", "file:///m.src"}}}}));
  Document* d = ChangeDocument(&store, Changes("file:///m.src", 3,
                                               Json::array({Json{{"range", "x"}, {"text", "1"}},
                                                            Json{{"text", 5}},
                                                            Edit(0, 0, 0, 0, "ok ")})));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->bytes, "ok abc");
}

}  // namespace
