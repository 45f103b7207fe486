// Line markers written with the product: the passes never see them.
#include "expander/line_markers.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "common/dos_file.h"

void SaveWithLineMarkers(const ExpanderState* run, std::string_view name) {
  DosFile file;
  DosCreate(name, &file);
  // Each file's part of a marker after the number, made once: "+1 FILE" and CR LF.
  std::vector<std::string> tails(run->files.read.size());
  for (size_t i = 0; i < tails.size(); ++i) {
    const SourceFile& source = run->files.read[i];
    tails[i] = "+1 " + (source.standardInput ? std::string("<stdin>") : source.name) + "\r\n";
  }
  // Lines and markers are gathered and handed over in large pieces, as SaveToFile does.
  std::vector<char> pending(1 << 16);
  size_t used = 0;
  uint32_t next_file = LineOrigin::kNoFile;  // where the line after the last one would be
  uint32_t next_line = 0;
  for (const LineNode* node = run->text.head; node; node = node->next) {
    const LineOrigin& origin = node->origin;
    bool marked = origin.file < tails.size() && (origin.file != next_file || origin.line != next_line);
    const std::string* tail = marked ? &tails[origin.file] : nullptr;
    size_t most = Text::kMax + 2 + (tail ? 6 + 10 + tail->size() : 0);
    if (used + most > pending.size()) {
      DosWrite(&file, pending.data(), used);
      used = 0;
      if (most > pending.size()) pending.resize(most);
    }
    if (tail) {
      char* at = pending.data() + used;
      std::memcpy(at, "%line ", 6);
      at = std::to_chars(at + 6, at + 16, origin.line == 0 ? 0 : origin.line - 1).ptr;
      std::memcpy(at, tail->data(), tail->size());
      used = static_cast<size_t>(at - pending.data()) + tail->size();
    }
    next_file = origin.file;
    next_line = origin.line + 1;
    std::memcpy(pending.data() + used, LineBytes(node), node->length);
    used += node->length;
    pending[used++] = '\r';
    pending[used++] = '\n';
  }
  DosWrite(&file, pending.data(), used);
  DosClose(&file);
}
