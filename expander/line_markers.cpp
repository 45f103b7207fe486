// Line markers written with the product: the passes never see them.
#include "expander/line_markers.h"

#include "common/dos_file.h"

std::string LineMarker(std::string_view file, uint32_t line) {
  std::string marker = "%line " + std::to_string(line == 0 ? 0 : line - 1) + "+1 ";
  marker.append(file);
  return marker.append("\r\n");
}

void SaveWithLineMarkers(const ExpanderState* run, std::string_view name) {
  DosFile file;
  DosCreate(name, &file);
  uint16_t last_file = LineOrigin::kNoFile;
  uint32_t last_line = 0;
  bool first = true;
  std::string pending;
  for (const LineNode* node = run->text.head; node; node = node->next) {
    const LineOrigin& origin = node->origin;
    bool known = origin.file < run->files.read.size();
    if (known && (first || origin.file != last_file || origin.line != last_line + 1)) {
      const SourceFile& source = run->files.read[origin.file];
      pending += LineMarker(source.standardInput ? "<stdin>" : source.name, origin.line);
    }
    first = false;
    last_file = origin.file;
    last_line = origin.line;
    pending.append(LineBytes(node), node->length).append("\r\n");
    if (pending.size() >= (1 << 15)) {
      DosWrite(&file, pending.data(), pending.size());
      pending.clear();
    }
  }
  DosWrite(&file, pending.data(), pending.size());
  DosClose(&file);
}
