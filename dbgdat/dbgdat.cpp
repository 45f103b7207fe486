// dbgdat: turns a text file (argument 1, or standard input) into "debug.dat", the bytes
// of every line followed by one zero byte. It prints nothing but a run-time error stop.
#include "common/command_line.h"
#include "common/console.h"
#include "common/dos_file.h"
#include "common/program_end.h"
#include "common/options.h"
#include "common/text.h"
#include "common/text_file.h"

namespace {

const char kDebugTableName[] = "debug.dat";

const OptionSpec kOptions[] = {
    {"output", "FILE", "write the table to FILE instead of debug.dat in the current\n"
                       "directory\n"},
    kLfOption, kMessagesOption};

const ProgramAbout kAbout = {
    "dbgdat", "[OPTION]... [TEXTFILE]",
    "Writes debug.dat in the current directory: every line of TEXTFILE (standard input\n"
    "without it), at most 255 bytes, each followed by one zero byte. Lines end at CR or\n"
    "CR LF (with --lf at a LF alone too); Ctrl-Z ends the text.\n",
    "dbgdat", kOptions};

// Copies every line of input to table as its bytes and a 0x00.
void WriteDebugTable(DosFile* file, DosFile* table) {
  TextReader input_text;
  TextReader* input = &input_text;
  TextStart(input, file);
  char entry[Text::kMax + 1];
  while (!TextEnded(input)) {
    size_t length = ReadTextLineInto(input, entry);
    entry[length] = '\0';  // the zero byte that ends every entry
    DosWrite(table, entry, length + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int code = 0;
  if (StartProgram(argc, argv, BreakMode::kEndsAtOnce, kAbout, &code)) return code;
  ConsoleOpen();  // only the run-time error stop ever writes to it
  DosFile input;
  DosOpenRead(Arg(1), &input);  // before debug.dat is touched
  DosFile table;
  DosCreate(OptionGiven("output") ? OptionValue("output") : kDebugTableName, &table);
  WriteDebugTable(&input, &table);
  DosClose(&input);
  DosClose(&table);
  return 0;
}
