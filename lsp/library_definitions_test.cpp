// The definitions a macro library offers, as its lookup finds them: for each method name a
// call can give, the first header line of that name with the end line that closes it.
#include "lsp/library_definitions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the text in memory under a path that need not exist: ListLibraryDefinitions hands path
// and bytes to the lookup as its one file, and cuts the last four characters of the file name to
// get the object, here "Video".
std::vector<LibraryDefinition> DefinitionsOf(const std::string& bytes) {
  FileText text;
  text.path = "/nowhere/Video.mac";
  text.bytes = bytes;
  ReadTextLines(text.bytes, &text.lines);
  IndexLineStarts(text.bytes, &text.editorLines);
  std::vector<LibraryDefinition> definitions;
  ListLibraryDefinitions(text, &definitions);
  return definitions;
}

// Each entry ends in "; ", the last one too, so expected strings need that tail and no definitions
// give "".
std::string Summary(const std::vector<LibraryDefinition>& definitions) {
  std::string summary;
  for (const LibraryDefinition& d : definitions)
    summary += d.method.str() + " " + std::to_string(d.headerLine) + "-" + std::to_string(d.endLine) + "; ";
  return summary;
}

TEST(LibraryDefinitionsTest, WhatTheLookupFinds) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* definitions;
  } cases[] = {
      {"the example's shape", "; Video.mac: screen output\r\nPrint(0,7)\r\n        mov si, @1\r\n.\r\nClear\r\n"
                              "        call clear_screen\r\n.\r\n", "Print 2-4; Clear 5-7; "},
      {"the first of two wins", "Print(1)\r\n.\r\nPrint(2)\r\n        nop\r\n.\r\n", "Print 1-2; "},
      {"a header without an end line is none", "Open\r\n        nop\r\n", ""},
      {"an empty body", "Nothing\r\n.\r\n", "Nothing 1-2; "},
      {"blanks, a comment or a dot no call can name", " Print\r\n.\r\nPrint (x)\r\n.\r\n; x\r\n.\r\n", ""},
      {"a header the lookup finds inside a body", "Print\r\nClear(1)\r\n.\r\nClear\r\n.\r\n", "Print 1-3; Clear 2-3; "},
  };
  for (const Case& c : cases) EXPECT_EQ(Summary(DefinitionsOf(c.bytes)), c.definitions) << c.name;
}

TEST(LibraryDefinitionsTest, SymbolsNestAndSpanHeaderToEndLine) {
  Document document;
  document.path = "/nowhere/Video.mac";
  document.library = true;
  document.bytes = "; lib\r\nFill(1,20)\r\n        mov cx, @1\r\n@Lnext:\r\n        loop @Lnext\r\n.\r\nClear\r\n.\r\n";
  // LibrarySymbols copies these line starts instead of computing them, so they must be indexed
  // from the final bytes first.
  IndexLineStarts(document.bytes, &document.lines);
  Json symbols = LibrarySymbols(document);
  ASSERT_EQ(symbols.size(), 2u) << symbols;
  EXPECT_EQ(symbols[0]["name"], "Fill");
  EXPECT_EQ(symbols[0]["detail"], "Fill(1,20)");
  EXPECT_EQ(symbols[0]["range"]["start"]["line"], 1);
  EXPECT_EQ(symbols[0]["range"]["end"]["line"], 5);
  ASSERT_EQ(symbols[0]["children"].size(), 1u);  // the label line, a header the lookup finds
  EXPECT_EQ(symbols[0]["children"][0]["name"], "@Lnext:");
  EXPECT_EQ(symbols[0]["children"][0]["range"]["start"]["line"], 3);
  EXPECT_EQ(symbols[1]["name"], "Clear");
  EXPECT_EQ(symbols[1]["range"]["start"]["line"], 6);
  EXPECT_EQ(symbols[1]["range"]["end"]["line"], 7);
}

}  // namespace
