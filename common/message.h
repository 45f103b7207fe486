// Messages as data: what a program says about a place in a file (or about its run), kept
// as kind, place, words and notes, and rendered from here alone: as DOS console lines and
// as the one-line form compilers write, which editors and CI parsers read.
#ifndef COMMON_MESSAGE_H_
#define COMMON_MESSAGE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class MessageKind : uint8_t { kError, kWarning, kNote };

// What a message says. Each has its DOS console form (none for the ones DOS never showed)
// and its English form; words[] holds the parts that vary, as listed.
enum class MessageId : uint8_t {
  // Text files, in every program that reads one.
  kLineCut,        // a line longer than 255 bytes; no words
  kLoneLineFeed,   // the file's first line feed behind no carriage return; no words
  // The run-time error stop. words: verb ("open", "write", "read standard input", ...;
  // empty: none applies), file (empty: none applies), the DOS error number, the failing
  // site ("SSSS:OOOO").
  kRunTimeError,
  // brismond.
  kIncludeMissing,    // words: the name as written, the DOS error number of the open
  kUnresolvedReport,  // DOS only: its heading, then words (every call name left, in order)
  // One call name left at the end. words: the name, then the reason and its details:
  // "no library" and the paths looked in; "no definition" and the library's path;
  // "fails" and the library's path (a line of the definition cannot be substituted);
  // "keeps calling" and the number of passes run ("stable" when the calls stopped changing).
  kUnresolvedCall,
  // A reference in a body line that has no value. words: the reference's name, the DOS
  // line number ("Source line:"), the line as far as it was substituted, and "1" when DOS
  // shows the "Macro:" lines (the binding list is not empty).
  kUnboundReference,
  kReplacementLimit,  // a body line reaching 1000 replacements; words: the line so far
  kLineLimit,         // the text reaching 65535 lines (error 203); words: the failing site
  kCallSite,          // note: a call line the line was expanded from; no words
  kCallTrace,         // note: a call expanded; words: pass, call text, definition FILE:LINE, arguments
  // ilbgen.
  kIlbUsage,          // the argument count is not 2; words: the count
  kSpriteDataLimit,   // the sprites reach 16384 bytes; words: the file that reached it
  kSpriteCountLimit,  // a 256th file matches; words: that file
};

struct Message {
  MessageKind kind = MessageKind::kError;
  MessageId id = MessageId::kRunTimeError;
  std::string file;          // as opened, "/" between parts; empty: no file line applies
  uint32_t line = 0;         // from 1; 0 with a file: the file as a whole
  uint16_t column = 0;       // the first column it is about, from 1; 0: the whole line
  uint16_t endColumn = 0;    // the column after the last one it is about; 0: none given
  std::vector<std::string> words;
  std::vector<Message> notes;  // where the line came from, innermost first
};

// The message and its notes as the lines compilers write, each ended by "\n":
// "FILE:LINE[:COLUMN]: KIND: TEXT", or "PROGRAM: KIND: TEXT" where no file line applies.
std::string GnuText(const Message& message, std::string_view program);

// The message's DOS console lines (CP866 bytes, without their line ends); none for a
// message that DOS never showed.
std::vector<std::string> DosLines(const Message& message);

// The DOS texts, CP866.
extern const char kUnresolvedHeading[];   // "Невозможно найти определение:"
extern const char kDataLimitMessage[];    // the 16 KB limit of ilbgen
extern const char kSpriteLimitMessage[];  // the 255-sprite limit of ilbgen
extern const char kIlbUsage[];            // "Parameters: ..."

// The run-time error stop as text into out (room bytes), taking no memory, with its line
// end: for tools "PROGRAM: error: cannot VERB 'FILE': MEANING (DOS error NNN)" (the line
// limit, line > 0: "FILE:LINE: error: the text reaches 65535 lines here: ..."), else the
// DOS line "Runtime error NNN at SITE." and CR LF. Returns the length.
size_t StopText(char* out, size_t room, bool for_tools, std::string_view program,
                std::string_view verb, std::string_view file, uint32_t line, int code,
                const char* site);

// What a DOS error number means, in English ("file not found").
const char* DosErrorMeaning(int code);

#endif  // COMMON_MESSAGE_H_
