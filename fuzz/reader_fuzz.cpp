// Fuzz target: the text-line reader and writer (the core of dbgdat), and ilbgen's gathering
// (DOS mask matching, the name-ordered search, the library layout), each against a model.
//
// The input is read as a text file, optionally behind filler that puts its bytes across
// the reader's 64 KB buffer boundary; its lines (split at LF) are also a mask and the
// names of the files the mask is matched against.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/common_state.h"
#include "common/console.h"
#include "common/dos_file.h"
#include "common/dos_search.h"
#include "common/report.h"
#include "common/text_file.h"
#include "ilbgen/ilb_library.h"
#include "fuzz/work_directory.h"

namespace {

using Bytes = std::string;

constexpr size_t kReaderBuffer = 1 << 16;  // the buffer size of DosFile
constexpr size_t kMaxNames = 16;
constexpr size_t kMaxNameLength = 60;
const char kTextName[] = "text.txt";
const char kCopyName[] = "copy.txt";
const char kTableName[] = "debug.dat";
const char kLibraryName[] = "test.ilb";
const char kSpriteDir[] = "s";


void WriteFile(const std::string& name, const Bytes& bytes) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0, "cannot create a file");
  Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        "cannot write a file");
  close(fd);
}

Bytes ReadFile(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY);
  Check(fd >= 0, "cannot open a written file");
  Bytes bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  close(fd);
  return bytes;
}

// ---- Text lines ----

// What a reading warns of: lines cut, and whether a LF alone was met.
struct ModelWarnings {
  size_t cut = 0;
  bool loneLf = false;
};

// The lines of a text by the DOS rules: CR (and one LF after it) ends a line (with lf, a
// LF alone too), Ctrl-Z ends the text, a line keeps its first 255 bytes.
std::vector<Bytes> ModelLines(const Bytes& bytes, bool lf = false, ModelWarnings* warned = nullptr) {
  std::vector<Bytes> lines;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1A') {
    size_t start = i;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1A' && !(lf && bytes[i] == '\n')) {
      if (warned && bytes[i] == '\n') warned->loneLf = true;
      ++i;
    }
    if (warned && i - start > Text::kMax) ++warned->cut;
    lines.push_back(bytes.substr(start, std::min<size_t>(i - start, Text::kMax)));
    if (i < bytes.size() && bytes[i] == '\n') {
      ++i;
    } else if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && bytes[i] == '\n') ++i;
    }
  }
  return lines;
}

// The warnings the last reading gave.
std::vector<Message> warnings;

// The lines of the file, read line by line or, with room, room lines at a time (each such
// reading warns of its first line only, its lines in order in one stretch).
std::vector<Bytes> ReadLines(const char* name, size_t room = 0) {
  DosFile dos_file;
  DosOpenRead(name, &dos_file);
  TextReader file;
  TextStart(&file, &dos_file);
  std::vector<Bytes> lines;
  if (room == 0) {
    while (!TextEnded(&file)) lines.push_back(ReadTextLine(&file).str());
  } else {
    std::vector<TextLineView> batch(room);
    for (size_t n; (n = ReadTextLines(&file, batch.data(), room)) > 0;) {
      Check(n <= room, "a reading gave more lines than it had room for");
      size_t first = lines.size() + 1;
      for (size_t k = 0; k < n; ++k) {
        Check(k + 1 == n || batch[k].bytes + batch[k].length <= batch[k + 1].bytes,
              "the lines of a reading are not in order in one stretch");
        Check(k == 0 || !batch[k].cut, "a cut line was not the first of its reading");
        lines.emplace_back(batch[k].bytes, batch[k].length);
      }
      for (const Message& m : warnings)
        Check(m.line <= first, "a reading warned of a line after its first");
    }
  }
  Check(ReadTextLine(&file).empty(), "a line read after the end of the text is not empty");
  Check(TextEnded(&file), "the text did not stay ended");
  DosClose(&dos_file);
  return lines;
}

// Filler in front of the input, so that its bytes cross the 64 KB buffer boundary at an
// offset the first byte chooses; none when its top bit is clear. Long lines (each read as
// its first 255 bytes) and then a part of a line that the input's first line continues.
constexpr size_t kFillerLine = 1000;  // bytes of a filler line before its CR LF

size_t FillerLength(const Bytes& input) {
  if (input.empty() || !(static_cast<unsigned char>(input[0]) & 0x80)) return 0;
  size_t into = static_cast<unsigned char>(input[0]) & 0x3F;
  return kReaderBuffer - std::min(into, input.size());
}

void CheckTextLines(const Bytes& input) {
  size_t filler = FillerLength(input);
  size_t full_lines = filler / (kFillerLine + 2);
  Bytes part(filler % (kFillerLine + 2), 'p');
  Bytes text;
  text.reserve(filler + input.size());
  for (size_t i = 0; i < full_lines; ++i) text.append(kFillerLine, 'f').append("\r\n");
  text += part;
  text += input;
  WriteFile(kTextName, text);
  // Each complete filler line ends in CR LF, so the rest is modelled on its own.
  std::vector<Bytes> want(full_lines, Bytes(Text::kMax, 'f'));
  for (Bytes& line : ModelLines(part + input)) want.push_back(std::move(line));
  warnings.clear();
  std::vector<Bytes> lines = ReadLines(kTextName);
  Check(lines == want, "the lines read differ from the text-line rules");
  ModelWarnings warned;
  ModelLines(part + input, false, &warned);
  size_t cuts = 0, lone = 0;
  for (const Message& m : warnings) (m.id == MessageId::kLineCut ? cuts : lone) += 1;
  Check(cuts == full_lines + warned.cut, "a cut line was not warned of once");
  Check(lone == (warned.loneLf ? 1u : 0u), "the first LF alone was not warned of once");
  // Read many lines at a time, the same lines and the same warnings in the same order.
  std::vector<Message> one_by_one = warnings;
  for (size_t room : {size_t{1} + input.size() % 5, size_t{512}}) {
    warnings.clear();
    Check(ReadLines(kTextName, room) == want, "the lines of readings differ from the rules");
    Check(warnings.size() == one_by_one.size(), "readings warned otherwise than line by line");
    for (size_t k = 0; k < warnings.size(); ++k)
      Check(warnings[k].id == one_by_one[k].id && warnings[k].line == one_by_one[k].line,
            "readings warned otherwise than line by line");
  }

  // With --lf a LF alone ends a line too, and is never warned of.
  common.optionValues.emplace_back("lf", "");
  warnings.clear();
  std::vector<Bytes> lf_want(full_lines, Bytes(Text::kMax, 'f'));
  for (Bytes& line : ModelLines(part + input, true)) lf_want.push_back(std::move(line));
  Check(ReadLines(kTextName) == lf_want, "the lines read with --lf differ from the rules");
  for (const Message& m : warnings)
    Check(m.id == MessageId::kLineCut, "a LF alone was warned of with --lf");
  common.optionValues.clear();

  // Written back with CR LF they read as the same lines; as a debug table each line is
  // its bytes and a zero byte.
  DosFile copy, table;
  DosCreate(kCopyName, &copy);
  DosCreate(kTableName, &table);
  Bytes want_copy, want_table;
  for (const Bytes& line : lines) {
    WriteTextLine(&copy, Text(line));
    DosWrite(&table, line.data(), line.size());
    DosWrite(&table, "", 1);
    want_copy += line + "\r\n";
    want_table += line + Bytes(1, '\0');
  }
  DosClose(&copy);
  DosClose(&table);
  Check(ReadFile(kCopyName) == want_copy, "written lines are not their bytes and CR LF");
  Check(ReadFile(kTableName) == want_table, "the debug table is not each line and a 0");
  Check(ReadLines(kCopyName) == lines, "written lines do not read back the same");
}

// ---- Mask matching and gathering ----

unsigned char Fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// A mask part against a name part: up to a "*" each mask byte matches its name byte
// ("?" any), past the end of the name only "?"; without "*" the name may not be longer.
bool ModelPartMatches(const Bytes& mask, const Bytes& part) {
  size_t star = mask.find('*');
  size_t fixed = star == Bytes::npos ? mask.size() : star;
  if (star == Bytes::npos && part.size() > mask.size()) return false;
  for (size_t j = 0; j < fixed; ++j) {
    unsigned char m = static_cast<unsigned char>(mask[j]);
    if (j >= part.size()) {
      if (m != '?') return false;
    } else if (m != '?' && Fold(m) != Fold(static_cast<unsigned char>(part[j]))) {
      return false;
    }
  }
  return true;
}

// A product being written by some run: ".quenor-", digits, "-", digits, ".new".
bool ModelUnfinishedProduct(const Bytes& name) {
  const Bytes head = ".quenor-", tail = ".new";
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  Bytes middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  int dashes = 0;
  bool digit_before = false, digit_after = false;
  for (char c : middle) {
    if (c == '-') {
      ++dashes;
    } else if (c >= '0' && c <= '9') {
      (dashes == 0 ? digit_before : digit_after) = true;
    } else {
      return false;
    }
  }
  return dashes == 1 && digit_before && digit_after;
}

bool ModelMatches(const Bytes& mask, const Bytes& name) {
  size_t md = mask.rfind('.'), nd = name.rfind('.');
  Bytes mask_name = mask.substr(0, md), mask_ext = md == Bytes::npos ? "" : mask.substr(md + 1);
  Bytes name_name = name.substr(0, nd), name_ext = nd == Bytes::npos ? "" : name.substr(nd + 1);
  return ModelPartMatches(mask_name, name_name) && ModelPartMatches(mask_ext, name_ext);
}

Bytes Folded(const Bytes& s) {
  Bytes f = s;
  for (char& c : f) c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
  return f;
}

bool ModelBefore(const Bytes& a, const Bytes& b) {
  auto key = [](const Bytes& s) {
    Bytes f = Folded(s);
    return std::make_pair(std::basic_string<unsigned char>(f.begin(), f.end()),
                          std::basic_string<unsigned char>(s.begin(), s.end()));
  };
  return key(a) < key(b);
}

std::vector<Bytes> SplitLines(const Bytes& input) {
  std::vector<Bytes> lines;
  size_t start = 0;
  for (size_t lf; (lf = input.find('\n', start)) != Bytes::npos; start = lf + 1)
    lines.push_back(input.substr(start, lf - start));
  lines.push_back(input.substr(start));
  return lines;
}

// A name the search can find and open again: no separator, NUL, "." or "..".
bool UsableName(const Bytes& name) {
  return !name.empty() && name.size() <= kMaxNameLength && name != "." && name != ".." &&
         name.find_first_of(Bytes("/\\\0", 3)) == Bytes::npos;
}

// An empty sprite directory: left-over files and directories of the last input removed.
void MakeSpriteDirectory() {
  if (DIR* d = opendir(kSpriteDir)) {
    while (dirent* e = readdir(d)) {
      Bytes name = e->d_name;
      if (name == "." || name == "..") continue;
      Bytes path = Bytes(kSpriteDir) + "/" + name;
      if (unlink(path.c_str()) != 0) rmdir(path.c_str());
    }
    closedir(d);
  }
  mkdir(kSpriteDir, 0755);
}

void CheckGathering(const Bytes& input) {
  std::vector<Bytes> lines = SplitLines(input);
  Bytes mask = lines[0];
  for (char& c : mask)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  std::vector<Bytes> names;
  for (size_t i = 1; i < lines.size() && names.size() < kMaxNames; ++i) {
    if (UsableName(lines[i]) && std::find(names.begin(), names.end(), lines[i]) == names.end())
      names.push_back(lines[i]);
  }
  // The last name becomes a directory, which a search never finds.
  Bytes directory = names.size() > 1 ? names.back() : Bytes();
  if (!directory.empty()) names.pop_back();

  MakeSpriteDirectory();
  std::vector<Bytes> want;
  Bytes want_data;
  for (size_t i = 0; i < names.size(); ++i) {
    Bytes contents;
    for (size_t k = 0; k < i % 4; ++k) contents += names[i];
    WriteFile(Bytes(kSpriteDir) + "/" + names[i], contents);
    if (ModelMatches(mask, names[i]) && !ModelUnfinishedProduct(names[i]))
      want.push_back(names[i]);
  }
  if (!directory.empty()) {
    mkdir((Bytes(kSpriteDir) + "/" + directory).c_str(), 0755);
    for (const Bytes& name : names)
      Check(DosMaskMatches(mask, name) == ModelMatches(mask, name), "DosMaskMatches");
    Check(DosMaskMatches(mask, directory) == ModelMatches(mask, directory), "DosMaskMatches");
  }
  std::sort(want.begin(), want.end(), ModelBefore);

  // The directory part is typed in upper case half the time: found as a DOS name.
  bool upper = !input.empty() && (static_cast<unsigned char>(input[0]) & 1);
  Bytes typed_dir = upper ? "S\\" : "s/";
  std::vector<Bytes> found = DosFindFiles(typed_dir + mask);
  std::vector<Bytes> want_paths;
  // A mask longer than a DOS name is a path that does not exist: it matches nothing.
  if ((typed_dir + mask).size() > 255) want.clear();
  for (const Bytes& name : want) want_paths.push_back(typed_dir + name);
  Check(found == want_paths, "DosFindFiles: not the matching files in name order");
  for (size_t i = 0; i + 1 < found.size(); ++i)
    Check(DosNameBefore(found[i], found[i + 1]), "DosNameBefore disagrees with the order");

  GatherSprites(typed_dir + mask);
  BuildIndex();
  WriteLibrary(kLibraryName);
  Bytes library(1, static_cast<char>(want.size()));
  uint16_t offset = static_cast<uint16_t>(1 + 2 * want.size());
  for (const Bytes& name : want) {
    size_t k = std::find(names.begin(), names.end(), name) - names.begin();
    Bytes contents;
    for (size_t r = 0; r < k % 4; ++r) contents += name;
    library += static_cast<char>(offset & 0xFF);
    library += static_cast<char>(offset >> 8);
    offset = static_cast<uint16_t>(offset + contents.size());
    want_data += contents;
  }
  library += want_data;
  Check(ilb.spriteCount == want.size(), "GatherSprites: sprite count");
  Check(ReadFile(kLibraryName) == library, "the ILB library's bytes");
}

void RemoveWorkDirectory() {
  if (workDir.empty() || chdir(workDir.c_str()) != 0) return;
  MakeSpriteDirectory();
  rmdir(kSpriteDir);
  for (const char* name : {kTextName, kCopyName, kTableName, kLibraryName}) unlink(name);
  if (chdir("/") == 0) rmdir(workDir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MakeWorkDirectory("reader_fuzz", argc, argv);
  EnterWorkDirectory();
  ConsoleOpen();
  KeepMessages(&warnings);
  LeaveWorkDirectory();
  std::atexit(RemoveWorkDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes input(reinterpret_cast<const char*>(data), size);
  EnterWorkDirectory();
  CheckTextLines(input);
  CheckGathering(input);
  LeaveWorkDirectory();
  return 0;
}
