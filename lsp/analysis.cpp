// A source analysed: one whole run of the expander in memory, the open documents handed to
// it in place of their files, nothing written; the run is kept for the requests on it.
#include "lsp/analysis.h"

#include "common/dos_file.h"
#include "common/os.h"
#include "expander/call_resolution.h"
#include "expander/driver.h"
#include "expander/macro_library.h"
#include "lsp/paths.h"

namespace {

// The names an open document is handed to a run under: the run compares a name it opens
// with the memory files' names as written, so each document goes by its absolute path and
// by its name relative to the run's folder, as an include line or a library path names it.
void AddMemoryFiles(const DocumentStore& documents, const std::string& folder, std::vector<MemoryFile>* memory) {
  for (const auto& [uri, document] : documents.byUri) {
    if (document.path.empty()) continue;
    std::string absolute = NormalPath(document.path);
    memory->push_back(MemoryFile{absolute, document.bytes});
    std::string relative = RelativePath(folder, absolute);
    if (!relative.empty() && relative != absolute) memory->push_back(MemoryFile{relative, document.bytes});
  }
}

}  // namespace

void AnalyseSource(const ServerSettings& settings, DocumentStore* documents,
                   std::string_view program_path, const Document& source, SourceAnalysis* analysis) {
  analysis->uri = source.uri;
  analysis->path = NormalPath(source.path);
  analysis->folder = settings.workingDirectory.empty() ? FolderOf(analysis->path)
                                                       : NormalPath(settings.workingDirectory);
  analysis->texts.clear();
  analysis->run.reset(new ExpanderState());
  RunSettings run_settings;
  // The source by its name from the run's folder, as one types it there: libraries are
  // sought beside it by that name's directory part.
  std::string relative = RelativePath(analysis->folder, analysis->path);
  run_settings.source = relative.empty() ? analysis->path : relative;
  run_settings.programPath = std::string(program_path);
  run_settings.includeDirs = settings.includeDirs;
  run_settings.libraryDirs = settings.libraryDirs;
  run_settings.listing.clear();
  run_settings.writeFiles = false;
  run_settings.console = false;
  AddMemoryFiles(*documents, analysis->folder, &run_settings.memoryFiles);
  Init(analysis->run.get(), run_settings);
  OsSetCurrentDirectory(analysis->folder);
  analysis->exitCode = RunExpansionHosted(analysis->run.get());
}

namespace {

bool DecidingLibraryIsSmall(SourceAnalysis* analysis, std::string_view object) {
  ExpanderState* run = analysis->run.get();
  std::string path = DecidingLibraryPath(&run->libraries, &run->files, object);
  return path.empty() || LibraryAt(&run->libraries, path)->lineCount <= LineList::kMaxLines;
}

}  // namespace

bool LookUpAfterRun(SourceAnalysis* analysis, std::string_view object, std::string_view method,
                    FoundDefinition* found) {
  if (!analysis->run || !DecidingLibraryIsSmall(analysis, object)) return false;
  ExpanderState* run = analysis->run.get();
  return LookUpDefinition(&run->libraries, &run->files, object, method, found);
}

const PreparedDefinition* ResolveAfterRun(SourceAnalysis* analysis, std::string_view object,
                                          std::string_view method) {
  if (!analysis->run || !DecidingLibraryIsSmall(analysis, object)) return nullptr;
  ExpanderState* run = analysis->run.get();
  // Resolved by its "object.method", as the expansion resolves a call.
  std::string name = std::string(object) + "." + std::string(method);
  return ResolveCall(&run->resolved, &run->libraries, &run->files, name, object, method);
}

std::string FilePath(const SourceAnalysis& analysis, uint16_t file) {
  if (!analysis.run || file >= analysis.run->files.read.size()) return "";
  const SourceFile& read = analysis.run->files.read[file];
  if (read.standardInput || read.name.empty()) return "";
  return AbsolutePath(analysis.folder, read.name);
}

uint16_t FileNumber(const SourceAnalysis& analysis, std::string_view path) {
  if (!analysis.run) return LineOrigin::kNoFile;
  for (size_t i = 0; i < analysis.run->files.read.size(); ++i)
    if (FilePath(analysis, static_cast<uint16_t>(i)) == path) return static_cast<uint16_t>(i);
  return LineOrigin::kNoFile;
}

bool AnalysisRead(const SourceAnalysis& analysis, std::string_view path) {
  return FileNumber(analysis, path) != LineOrigin::kNoFile;
}

std::unique_ptr<FileText> ReadFileText(DocumentStore* documents, std::string_view path) {
  if (path.empty()) return nullptr;
  auto text = std::make_unique<FileText>();
  text->path = std::string(path);
  if (const Document* open = FindDocumentByPath(documents, path)) {
    text->bytes = open->bytes;
  } else {
    DosFile file;
    if (DosTryOpenRead(path, &file) != 0) return nullptr;
    char buffer[1 << 16];
    for (size_t got; (got = DosRead(&file, buffer, sizeof buffer)) > 0;) text->bytes.append(buffer, got);
    DosClose(&file);
  }
  ReadTextLines(text->bytes, &text->lines);
  IndexLineStarts(text->bytes, &text->editorLines);
  return text;
}

const FileText* TextAt(SourceAnalysis* analysis, DocumentStore* documents, const std::string& path) {
  auto it = analysis->texts.find(path);
  if (it != analysis->texts.end()) return it->second.get();
  std::unique_ptr<FileText> text = ReadFileText(documents, path);
  const FileText* kept = text.get();
  analysis->texts[path] = std::move(text);
  return kept;
}

const FileText* TextOfFile(SourceAnalysis* analysis, DocumentStore* documents, uint16_t file) {
  return TextAt(analysis, documents, FilePath(*analysis, file));
}

Json LineRange(const FileText& text, uint32_t line, size_t begin, size_t end) {
  size_t start = text.bytes.size();
  size_t length = 0;
  if (line >= 1 && line <= text.lines.size()) {
    start = text.lines[line - 1].offset;
    length = text.lines[line - 1].text.size();
  }
  if (begin > length) begin = length;
  if (end > length) end = length;
  if (end < begin) end = begin;
  return RangeJson(PositionAt(text.editorLines, start + begin), PositionAt(text.editorLines, start + end));
}

Json WholeLineRange(const FileText& text, uint32_t line) {
  if (line < 1 || line > text.lines.size()) return LineRange(text, line, 0, 0);
  const Text& bytes = text.lines[line - 1].text;
  size_t begin = 0;
  while (begin < bytes.size() && (bytes[begin] == ' ' || bytes[begin] == '\t')) ++begin;
  return LineRange(text, line, begin, bytes.size());
}
