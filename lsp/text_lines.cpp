// A file's lines as the tools read them (a line ends at CR, one LF after it belongs to it,
// Ctrl-Z ends the text, a line keeps its first 255 bytes), each with the place in the
// file's bytes where it starts, so a line number of a run is a place in the editor.
#include "lsp/text_lines.h"

#include "common/dos_file.h"
#include "common/report.h"
#include "common/text_file.h"

void ReadTextLines(std::string_view bytes, std::vector<TextLine>* lines) {
  lines->clear();
  // A handle over the bytes themselves: the whole text is in its buffer, no file behind it.
  DosFile file;
  file.buffer = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
  file.end = bytes.size();
  file.at_eof = true;
  TextReader reader;
  TextStart(&reader, &file);
  // What the reader warns of here (a cut line) is the run's to say: kept, and dropped.
  std::vector<Message> warnings;
  KeepMessages(&warnings);
  while (!TextEnded(&reader)) {
    uint32_t offset = static_cast<uint32_t>(file.begin);
    lines->push_back(TextLine{offset, ReadTextLine(&reader)});
  }
  KeepMessages(nullptr);
}
