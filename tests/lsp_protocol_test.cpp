// brismond-lsp driven over pipes by the tests' own client: the protocol's life and its
// errors, the requests on the example project and on small fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "tests/lsp_client.h"
#include "tests/process.h"

namespace {

// The base of the tests here: each test gets its own server, started in the test's directory and
// not yet initialized, so that a test can choose its options or send something first. The server's
// standard error is kept in a file there and searched after the test.
class LspProtocolTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, but TearDown still runs, so it
    // has to cope with a server that never started.
    ASSERT_TRUE(StartLspServer(&client_, dir_, Path("server.err")));
  }
  void TearDown() override {
    // A test that called FinishServer itself left toServer at -1 and is passed over. For the
    // others the server must end before its log is read, or late reports would be missed.
    if (client_.pid > 0 && client_.toServer >= 0) FinishServer(&client_);
    // A sanitized build's server reports there what it found.
    std::string log = Read("server.err");
    for (const char* report : {"Sanitizer", "runtime error:"})
      EXPECT_EQ(log.find(report), std::string::npos) << log;
    ProgramTest::TearDown();
  }
  LspClient client_;
};

int ErrorCode(const Json& message) { return message["error"]["code"].get<int>(); }

TEST_F(LspProtocolTest, ASessionFromInitializeToExit) {
  // Sent before initialize on purpose: the protocol wants an error for such a request (-32002,
  // server not initialized), not silence.
  Json early = Ask(&client_, "textDocument/hover", Json::object());
  EXPECT_EQ(ErrorCode(early), -32002);
  Json init = InitializeServer(&client_);
  ASSERT_TRUE(init.contains("result")) << init;
  Json caps = init["result"]["capabilities"];
  // 2 is incremental sync: changes come as ranges with their new text, the form the didChange in
  // AnUnsavedLibraryChangeFixesACall relies on.
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
  EXPECT_EQ(caps["positionEncoding"], "utf-16");
  EXPECT_EQ(ErrorCode(Ask(&client_, "no/such/method", Json::object())), -32601);
  Json shutdown = Ask(&client_, "shutdown", nullptr);
  EXPECT_TRUE(shutdown.contains("result") && shutdown["result"].is_null()) << shutdown;
  Notify(&client_, "exit", nullptr);
  // Exit code 0 needs the shutdown request before the exit notification; the two tests that leave
  // it out expect 1.
  EXPECT_EQ(FinishServer(&client_), 0);
  EXPECT_FALSE(client_.broken);
}

TEST_F(LspProtocolTest, BrokenInputIsAnsweredAndTheServerGoesOn) {
  InitializeServer(&client_);
  // The length is right, as {"jsonrpc is 9 bytes, so the frame is whole and only its body fails to
  // parse. The server can thus find the start of the next frame.
  SendRaw(&client_, "Content-Length: 9\r\n\r\n{\"jsonrpc");  // no JSON
  // The id could not be read and the error comes with a null one. Ask would never match it, so the
  // answer is taken as the next message.
  Json answer = NextMessage(&client_);
  EXPECT_EQ(ErrorCode(answer), -32700);
  EXPECT_TRUE(answer["id"].is_null());
  // The number is beyond a signed 64-bit integer and no body follows. The server has to answer
  // from the header alone and then read the next frame from the byte after the blank line.
  SendRaw(&client_, "Content-Length: 12345678901234567890\r\n\r\n");  // a length no frame has
  EXPECT_EQ(ErrorCode(NextMessage(&client_)), -32700);
  // Well-formed JSON, but an array holding a number is no request, hence -32600 (invalid request)
  // instead of the parse error -32700.
  SendRaw(&client_, "Content-Length: 4\r\n\r\n[17]");
  EXPECT_EQ(ErrorCode(NextMessage(&client_)), -32600);
  // An ordinary request after the three bad frames shows that the server is still reading at a
  // frame's start.
  Json shutdown = Ask(&client_, "shutdown", nullptr);
  EXPECT_TRUE(shutdown.contains("result")) << shutdown;
  Notify(&client_, "exit", nullptr);
  EXPECT_EQ(FinishServer(&client_), 0);
  EXPECT_FALSE(client_.broken);
}

TEST_F(LspProtocolTest, AnEndWithoutShutdownIsAFailure) {
  InitializeServer(&client_);
  Notify(&client_, "exit", nullptr);
  EXPECT_EQ(FinishServer(&client_), 1);
}

TEST_F(LspProtocolTest, AnInputThatEndsWithoutExitIsAFailure) {
  InitializeServer(&client_);
  // No exit is sent here: FinishServer closes the pipe, and the end of input alone must end the
  // server.
  EXPECT_EQ(FinishServer(&client_), 1);
}

}  // namespace

namespace {

// A session on files of the test's directory: documents opened from their text, the
// diagnostics published for them read back.
class LspAnalysisTest : public LspProtocolTest {
 protected:
  void SetUp() override {
    LspProtocolTest::SetUp();
    // The tests of this class start with an initialized server and default options. A test that
    // needs other options builds on LspProtocolTest, since a session is initialized once.
    InitializeServer(&client_);
  }
  std::string Uri(const std::string& name) { return FileUri(Path(name)); }
  // Opens name with text (its file's own bytes when text is not given) and returns the
  // diagnostics then published for the source of uri source.
  void Open(const std::string& name, const std::string& text, const std::string& language = "") {
    // A notification has no response, so this returns at once and the outcome is read with
    // Diagnostics. The text goes in the message, so the file need not exist on disk.
    Notify(&client_, "textDocument/didOpen",
           Json{{"textDocument", {{"uri", Uri(name)}, {"languageId", language}, {"version", ++version_}, {"text", text}}}});
  }
  Json Diagnostics(const std::string& name) {
    for (;;) {
      // Opening or changing one document can publish for several. Those for other files are
      // dropped here, so a test that wants two files' diagnostics must ask in the order they are
      // published.
      Json message = WaitNotification(&client_, "textDocument/publishDiagnostics");
      if (message.is_null()) return Json::array();
      if (message["params"]["uri"] == Uri(name)) return message["params"]["diagnostics"];
    }
  }
  // Line and character count from 0, as the protocol has it. The result may be JSON null, which is
  // how a definition that was not found shows.
  Json At(const std::string& method, const std::string& name, int line, int character) {
    Json answer = Ask(&client_, method,
                      Json{{"textDocument", {{"uri", Uri(name)}}}, {"position", {{"line", line}, {"character", character}}}});
    return answer["result"];
  }
  // One counter for all documents of a test, raised before each use, so the versions of any one
  // document only grow.
  int version_ = 0;
};

// Writes a range as "line:character-line:character", counted from 0 with the end exclusive, so
// that an expectation fits in one string: "1:8-1:20" is twelve characters on the second line.
std::string Range(const Json& range) {
  return std::to_string(range["start"]["line"].get<int>()) + ":" + std::to_string(range["start"]["character"].get<int>()) +
         "-" + std::to_string(range["end"]["line"].get<int>()) + ":" + std::to_string(range["end"]["character"].get<int>());
}

TEST_F(LspAnalysisTest, AnUnresolvedCallForEachReason) {
  // Print is closed by its "." line and resolves; Open runs to the end of the file without one and
  // so counts as incomplete.
  Write("Video.mac", "Print(0)\r\n        mov si, @1\r\n.\r\nOpen\r\n        nop\r\n");  // Open: no end line
  // The body of Again calls Loop.Again itself, so expanding it would never come to an end.
  Write("Loop.mac", "Again\r\n        Loop.Again\r\n.\r\n");
  std::string source =
      "        Video.Print(msg)\r\n"
      "        Nope.Call(1)\r\n"
      "x:      Video.Missing\r\n"
      "        Video.Open\r\n"
      "        Loop.Again\r\n";
  Write("main.src", source);
  Open("main.src", source);
  Json diagnostics = Diagnostics("main.src");
  ASSERT_EQ(diagnostics.size(), 4u) << diagnostics;
  struct Expected {
    const char* range;
    const char* words;
  } expected[] = {
      {"1:8-1:20", "'Nope.Call': no macro library; looked for 'Nope.mac'"},
      {"2:8-2:21", "'Video.Missing': the library 'Video.mac' holds no complete definition"},
      {"3:8-3:18", "'Video.Open': the library 'Video.mac' holds no complete definition"},
      {"4:8-4:18", "'Loop.Again': its expansion keeps calling it"},
  };
  // The diagnostics are expected in the order of the source's lines. A range covers the call with
  // its arguments but not the label before it: "x:" and six spaces put Video.Missing at 8, and its
  // 13 characters end at 21.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Range(diagnostics[i]["range"]), expected[i].range) << diagnostics[i];
    EXPECT_NE(diagnostics[i]["message"].get<std::string>().find(expected[i].words), std::string::npos) << diagnostics[i];
    EXPECT_EQ(diagnostics[i]["severity"], 1);
  }
  EXPECT_FALSE(PathExists(Path("main.asm")));  // nothing is written
  EXPECT_FALSE(PathExists(Path("temp.txt")));
}

TEST_F(LspAnalysisTest, AMissingIncludeFileIsMarkedAtItsLine) {
  std::string source = "        nop\r\n#missing.inc\r\n";
  Write("main.src", source);
  Open("main.src", source);
  Json diagnostics = Diagnostics("main.src");
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics;
  // The mark covers the whole line, "#" included: "#missing.inc" is 12 characters.
  EXPECT_EQ(Range(diagnostics[0]["range"]), "1:0-1:12");
  EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("include file 'missing.inc': file not found"),
            std::string::npos) << diagnostics;
}

TEST_F(LspAnalysisTest, ABadReferenceInALibraryPointsAtItsBodyLine) {
  Write("Video.mac", "; screen\r\nBad(1)\r\n        mov ax, @1\r\n        mov bx, @3\r\n.\r\n");
  std::string source = "start:\r\n        Video.Bad(5)\r\n";
  Open("main.src", source);
  Json diagnostics = Diagnostics("main.src");
  ASSERT_FALSE(diagnostics.empty());
  const Json& bad = diagnostics[0];
  // The error itself is placed at the call in the open source, whose author sees it there; the
  // library's line comes only as a related place.
  EXPECT_EQ(Range(bad["range"]), "1:8-1:20") << bad;
  EXPECT_NE(bad["message"].get<std::string>().find("@3"), std::string::npos) << bad;
  ASSERT_TRUE(bad.contains("relatedInformation")) << bad;
  EXPECT_EQ(bad["relatedInformation"][0]["location"]["uri"], Uri("Video.mac"));
  EXPECT_EQ(Range(bad["relatedInformation"][0]["location"]["range"]), "3:8-3:18");
}

TEST_F(LspAnalysisTest, NestedCallsGiveTheirCallSitesAsRelatedPlaces) {
  Write("Outer.mac", "Run(1)\r\n        push @1\r\n        Inner.Go(@1)\r\n.\r\n");
  Write("Inner.mac", "Go(0)\r\n        mov ax, @1\r\n        Gone.Away(@1)\r\n.\r\n");
  std::string source = "; nested\r\n        Outer.Run(7)\r\n";
  Open("main.src", source);
  Json diagnostics = Diagnostics("main.src");
  // Three calls deep, but one failure: only Gone.Away has no library, and the calls that led to it
  // are not reported as errors of their own.
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics;
  const Json& error = diagnostics[0];
  EXPECT_EQ(Range(error["range"]), "1:8-1:20") << error;  // the source's call that led to it
  EXPECT_NE(error["message"].get<std::string>().find("'Gone.Away'"), std::string::npos) << error;
  ASSERT_EQ(error["relatedInformation"].size(), 2u) << error;
  // Innermost first: the line itself in Inner.mac, then the call of Inner.Go in Outer.mac.
  EXPECT_EQ(error["relatedInformation"][0]["location"]["uri"], Uri("Inner.mac"));
  EXPECT_EQ(Range(error["relatedInformation"][0]["location"]["range"]), "2:8-2:21");
  EXPECT_EQ(error["relatedInformation"][1]["location"]["uri"], Uri("Outer.mac"));
  EXPECT_EQ(Range(error["relatedInformation"][1]["location"]["range"]), "2:8-2:20");
}

TEST_F(LspAnalysisTest, AnUnsavedLibraryChangeFixesACall) {
  Write("Video.mac", "Old\r\n        nop\r\n.\r\n");
  std::string source = "        Video.New(1)\r\n";
  Write("main.src", source);
  Open("main.src", source);
  Json first = Diagnostics("main.src");
  EXPECT_EQ(first.size(), 1u) << first;
  // Opens the library with a second definition that the disk does not have. The source is not
  // touched, yet its diagnostics must be published anew, because they depend on this text.
  Open("Video.mac", "Old\r\n        nop\r\n.\r\nNew(0)\r\n        mov ax, @1\r\n.\r\n");
  EXPECT_EQ(Diagnostics("main.src").size(), 0u);  // the editor's text, not the disk's
  // Character 10 lies inside "Video". The hover shows the body with the call's argument in place
  // of @1, so it must also come from the unsaved text.
  Json hover = At("textDocument/hover", "main.src", 0, 10);
  EXPECT_NE(hover["contents"]["value"].get<std::string>().find("mov ax, 1"), std::string::npos) << hover;
  Notify(&client_, "textDocument/didChange",
         Json{{"textDocument", {{"uri", Uri("Video.mac")}, {"version", ++version_}}},
              {"contentChanges", Json::array({Json{{"range", {{"start", {{"line", 3}, {"character", 0}}},
                                                             {"end", {{"line", 3}, {"character", 3}}}}},
                                                   {"text", "Newer"}}})}});
  EXPECT_EQ(Diagnostics("main.src").size(), 1u);
  // Closing throws away the editor's text, so the library is read from disk, where New never
  // existed. The count stays 1, but a new publication must come for the source.
  Notify(&client_, "textDocument/didClose", Json{{"textDocument", {{"uri", Uri("Video.mac")}}}});
  EXPECT_EQ(Diagnostics("main.src").size(), 1u);  // the disk's again
  // The file has its first bytes: neither opening, changing nor closing a document writes to it.
  EXPECT_EQ(ReadFileBytes(Path("Video.mac")), "Old\r\n        nop\r\n.\r\n");
}

TEST_F(LspAnalysisTest, PositionsCountUtf16UnitsOverAnyLineEnds) {
  // A CP866 character is one unit; a line feed alone ends an editor line but not a line of
  // the tools, so the call is on the tools' line 2 and the editor's line 3, and the line
  // feed is warned of where it stands.
  std::string source = "; \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\nab\ncd\r\n\xD0\x96: Nope.X(1)\r\n";
  Open("main.src", source);
  Json diagnostics = Diagnostics("main.src");
  ASSERT_EQ(diagnostics.size(), 2u) << diagnostics;
  EXPECT_EQ(diagnostics[0]["severity"], 2);
  EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("line feed"), std::string::npos);
  // One line for the tools is two for the editor, so the warning runs from the start of "ab" to
  // the end of "cd".
  EXPECT_EQ(Range(diagnostics[0]["range"]), "1:0-2:2") << diagnostics;  // the tools' line 2
  // The letter, the colon and the space take 0 to 2, and "Nope.X(1)" is nine characters, so the
  // call ends at 12.
  EXPECT_EQ(Range(diagnostics[1]["range"]), "3:3-3:12") << diagnostics;
  std::string lf = "        Nope.Y\n        nop\n";
  Open("lf.src", lf);
  diagnostics = Diagnostics("lf.src");
  ASSERT_EQ(diagnostics.size(), 2u) << diagnostics;  // one line for the tools: LF ends none
  EXPECT_EQ(Range(diagnostics[1]["range"]), "0:8-0:14");
}

TEST_F(LspAnalysisTest, ARunThatStopsIsShownAndTheServerGoesOn) {
  // A header without an end line and more lines behind it than a list holds: the lookup
  // reaches the line limit (run-time error 203), which ends the run, not the server.
  std::string big = "Huge\r\n";
  // No line of these is a ".", so the search for the end of Huge has to take in line after line
  // until the limit is hit.
  for (int i = 0; i < 70000; ++i) big += "        nop\r\n";
  Write("Big.mac", big);
  std::string source = "        Big.Huge\r\n";
  Open("main.src", source);
  Json diagnostics = Diagnostics("main.src");
  ASSERT_EQ(diagnostics.size(), 1u) << diagnostics;
  EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("out of memory (DOS error 203)"), std::string::npos)
      << diagnostics;
  // The same lookup is asked for again after the failed run. Hover must answer in words and the
  // definition request with null, instead of an error or a dead server.
  Json hover = At("textDocument/hover", "main.src", 0, 9);
  EXPECT_NE(hover["contents"]["value"].get<std::string>().find("no definition"), std::string::npos) << hover;
  EXPECT_TRUE(At("textDocument/definition", "main.src", 0, 9).is_null());
  Json shutdown = Ask(&client_, "shutdown", nullptr);
  EXPECT_TRUE(shutdown.contains("result")) << shutdown;
}

// The example project: a clean source, and every request on it.
TEST_F(LspAnalysisTest, TheExampleProject) {
  // Copies the examples into the test's directory, so the server works on a copy and Path finds
  // the files by their plain names.
  std::filesystem::copy(std::string(QUENOR_SOURCE_DIR) + "/examples", dir_,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  std::string source = ReadFileBytes(Path("main.src"));
  std::string utf8;
  // Being ASCII also makes byte offsets and UTF-16 columns the same, which the positions below
  // count on.
  for (unsigned char c : source) {  // the example is ASCII; JSON wants UTF-8 anyway
    ASSERT_LT(c, 0x80);
    utf8.push_back(static_cast<char>(c));
  }
  Open("main.src", utf8, "asm");
  EXPECT_EQ(Diagnostics("main.src"), Json::array());
  // The line "        Video.Text(ilbName)": its definition, hover, and completion after "Video.".
  size_t at = source.find("        Video.Text(ilbName)");
  ASSERT_NE(at, std::string::npos);
  // The line feeds before the match give its line number counted from 0. This holds because the
  // match begins with the line's own indentation.
  int line = static_cast<int>(std::count(source.begin(), source.begin() + static_cast<long>(at), '\n'));
  // After eight spaces "Video" takes 8 to 12, the dot is at 13 and "Text" starts at 14. Position
  // 12 is thus still on the object's name and must lead to the definition all the same.
  Json definition = At("textDocument/definition", "main.src", line, 12);
  EXPECT_EQ(definition["uri"], Uri("Video.mac"));
  std::string library = ReadFileBytes(Path("Video.mac"));
  // The search includes the line feed before "Text(" so that only a header at the start of a line
  // matches. Adding 1 moves past it, and the line feed is then counted among those before the
  // header.
  int header = static_cast<int>(std::count(library.begin(), library.begin() + static_cast<long>(library.find("\nText(") + 1), '\n'));
  EXPECT_EQ(definition["range"]["start"]["line"], header);
  std::string hover = At("textDocument/hover", "main.src", line, 12)["contents"]["value"];
  EXPECT_NE(hover.find("Text("), std::string::npos) << hover;
  EXPECT_NE(hover.find("@1 = `ilbName`"), std::string::npos) << hover;
  EXPECT_NE(hover.find("mov dx, ilbName"), std::string::npos) << hover;
  // Position 14 is right behind the dot, so the names of definitions are offered. At 10, inside
  // "Video", it is the names of the libraries instead.
  Json methods = At("textDocument/completion", "main.src", line, 14);
  std::set<std::string> labels;
  for (const Json& item : methods) labels.insert(item["label"]);
  EXPECT_TRUE(labels.count("Text") && labels.count("NewLine")) << methods;
  Json objects = At("textDocument/completion", "main.src", line, 10);
  labels.clear();
  for (const Json& item : objects) labels.insert(item["label"]);
  // The set is compared whole, so a new library in the examples has to be added here, while the
  // methods above are only checked for two names.
  EXPECT_EQ(labels, (std::set<std::string>{"Dos", "File", "Keyb", "Video"}));
  // An include line leads to its file.
  EXPECT_EQ(At("textDocument/definition", "main.src", 4, 2)["uri"], Uri("messages.inc"));
  // The library's outline: each definition from its header to its end line.
  Open("Video.mac", library);
  Json symbols = Ask(&client_, "textDocument/documentSymbol", Json{{"textDocument", {{"uri", Uri("Video.mac")}}}})["result"];
  // Points into symbols, which must therefore outlive it and stay unchanged.
  const Json* text = nullptr;
  for (const Json& symbol : symbols)
    if (symbol["name"] == "Text") text = &symbol;
  ASSERT_TRUE(text) << symbols;
  EXPECT_EQ((*text)["range"]["start"]["line"], header);
  int end = header + 1;
  std::string after = library.substr(library.find("\nText(") + 1);
  for (size_t p = after.find('\n'); after.compare(p + 1, 2, ".\r") != 0; p = after.find('\n', p + 1)) ++end;
  EXPECT_EQ((*text)["range"]["end"]["line"], end);
}

}  // namespace

namespace {

TEST_F(LspProtocolTest, TheLfOptionEndsLinesAtALineFeedAlone) {
  // Built on LspProtocolTest because the option has to go with initialize, which LspAnalysisTest
  // has already sent in its SetUp.
  InitializeServer(&client_, Json{{"lf", true}});
  std::string uri = FileUri(Path("lf.src"));
  Notify(&client_, "textDocument/didOpen",
         Json{{"textDocument", {{"uri", uri}, {"languageId", ""}, {"version", 1},
                                {"text", "        Nope.Y\n        nop\n        Nope.Z\n"}}}});
  Json diagnostics = WaitNotification(&client_, "textDocument/publishDiagnostics")["params"]["diagnostics"];
  // Without the option a line feed ends no line for the tools and is itself warned of, as the
  // lf.src part of PositionsCountUtf16UnitsOverAnyLineEnds shows.
  ASSERT_EQ(diagnostics.size(), 2u) << diagnostics;  // two calls, two lines; no line feed warned of
  EXPECT_EQ(diagnostics[0]["range"]["start"]["line"], 0);
  EXPECT_EQ(diagnostics[1]["range"]["start"]["line"], 2);
}

TEST_F(LspProtocolTest, InitializationOptionsActAsBrismondsOptions) {
  // The include file holds a call too, so the library must also be found for lines that come from
  // an included file.
  WriteFileBytes(Path("proj/inc/defs.inc"), "        Lib.Go(2)\r\n");
  WriteFileBytes(Path("proj/lib/Lib.mac"), "Go(1)\r\n        mov ax, @1\r\n.\r\n");
  std::string source = "#defs.inc\r\n        Lib.Go\r\n";
  WriteFileBytes(Path("proj/src/main.src"), source);
  // The run's folder is proj: the source is src/main.src there, its libraries beside it.
  Json options = {{"workingDirectory", Path("proj")}, {"includeDirs", {"inc"}}, {"libraryDirs", {"lib"}}};
  InitializeServer(&client_, options);
  std::string uri = FileUri(Path("proj/src/main.src"));
  Notify(&client_, "textDocument/didOpen",
         Json{{"textDocument", {{"uri", uri}, {"languageId", ""}, {"version", 1}, {"text", source}}}});
  Json published = WaitNotification(&client_, "textDocument/publishDiagnostics");
  // No diagnostics means that defs.inc was found in inc and both calls of Lib.Go in lib.
  EXPECT_EQ(published["params"]["diagnostics"], Json::array()) << published;
  Json definition = Ask(&client_, "textDocument/definition",
                        Json{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 9}}}})["result"];
  EXPECT_EQ(definition["uri"], FileUri(Path("proj/lib/Lib.mac"))) << definition;
  Json include = Ask(&client_, "textDocument/definition",
                     Json{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 3}}}})["result"];
  EXPECT_EQ(include["uri"], FileUri(Path("proj/inc/defs.inc"))) << include;
  // Inside "Lib" the names of libraries are asked for. The single entry shows that completion
  // looks in the folders of libraryDirs as well.
  Json objects = Ask(&client_, "textDocument/completion",
                     Json{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 9}}}})["result"];
  ASSERT_EQ(objects.size(), 1u) << objects;
  EXPECT_EQ(objects[0]["label"], "Lib");
}

}  // namespace
