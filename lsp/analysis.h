// A source analysed: one whole run of the expander in memory, the open documents handed to
// it in place of their files, nothing written; the run is kept for the requests on it.
#ifndef LSP_ANALYSIS_H_
#define LSP_ANALYSIS_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expander/expander_state.h"
#include "lsp/documents.h"
#include "lsp/settings.h"
#include "lsp/text_lines.h"

// The text of a file a run read, as the editor and the tools see it.
struct FileText {
  std::string path;  // absolute
  std::string bytes;
  std::vector<TextLine> lines;  // as the tools read them
  LineStarts editorLines;       // as the protocol counts them
};

// An analysis's run is given back whole when the analysis goes (a document closed, the
// server ended) or is made anew: its line storage lies outside the C++ heap.
struct RunRelease {
  void operator()(ExpanderState* run) const {
    Done(run);
    delete run;
  }
};

struct SourceAnalysis {
  std::string uri;
  std::string path;    // the source's file
  std::string folder;  // the run's current folder
  std::unique_ptr<ExpanderState, RunRelease> run;
  int exitCode = 0;
  // The texts of the files the run read, by their paths, made when first asked for (an
  // open document's text, else the file's bytes on disk); none for one that cannot be read.
  std::map<std::string, std::unique_ptr<FileText>, std::less<>> texts;
};

// Runs the expander over the source document. programPath: where libraries "beside the
// program" are sought (the server's own path: it is installed beside brismond).
void AnalyseSource(const ServerSettings& settings, DocumentStore* documents,
                   std::string_view program_path, const Document& source, SourceAnalysis* analysis);

// The absolute path of file number file of the run; empty for standard input or none.
std::string FilePath(const SourceAnalysis& analysis, uint16_t file);
// The number of the run's file at path, or LineOrigin::kNoFile when the run read none there.
uint16_t FileNumber(const SourceAnalysis& analysis, std::string_view path);
// True when the run read the file at path.
bool AnalysisRead(const SourceAnalysis& analysis, std::string_view path);
// The text of file number file (nullptr when it cannot be read now).
const FileText* TextOfFile(SourceAnalysis* analysis, DocumentStore* documents, uint16_t file);
// The text of the file at path (absolute), as TextOfFile.
const FileText* TextAt(SourceAnalysis* analysis, DocumentStore* documents, const std::string& path);
// The text of the file at path: the open document's, else the file's bytes (nullptr when it
// cannot be read).
std::unique_ptr<FileText> ReadFileText(DocumentStore* documents, std::string_view path);

// LookUpDefinition on the analysis's run, for the requests after it: false, without a
// lookup, when the library that decides for object holds more lines than a list does (a
// definition there may run past the line limit, which would end the server, not a run).
bool LookUpAfterRun(SourceAnalysis* analysis, std::string_view object, std::string_view method,
                    FoundDefinition* found);
// ResolveCall on the analysis's run, under the same guard; nullptr when there is none.
const PreparedDefinition* ResolveAfterRun(SourceAnalysis* analysis, std::string_view object,
                                          std::string_view method);

// The protocol range of columns [begin, end) of line (from 1) of a file text; a line past
// the last is the text's end.
Json LineRange(const FileText& text, uint32_t line, size_t begin, size_t end);
// The range of the whole of a line, its leading blanks and tabs left out.
Json WholeLineRange(const FileText& text, uint32_t line);

#endif  // LSP_ANALYSIS_H_
