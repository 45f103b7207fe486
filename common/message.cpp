// Messages rendered: every DOS console text of the three programs and every English one,
// each built from a message's words here alone.
#include "common/message.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// "Невозможно найти определение:"
const char kUnresolvedHeading[] =
    "\x8D\xA5\xA2\xAE\xA7\xAC\xAE\xA6\xAD\xAE \xAD\xA0\xA9\xE2\xA8 "
    "\xAE\xAF\xE0\xA5\xA4\xA5\xAB\xA5\xAD\xA8\xA5:";
// "Файл библиотеки спрайтов не может быть размером более 16КБайт"
const char kDataLimitMessage[] =
    "\x94\xA0\xA9\xAB \xA1\xA8\xA1\xAB\xA8\xAE\xE2\xA5\xAA\xA8 \xE1\xAF\xE0\xA0\xA9\xE2\xAE\xA2 "
    "\xAD\xA5 \xAC\xAE\xA6\xA5\xE2 \xA1\xEB\xE2\xEC \xE0\xA0\xA7\xAC\xA5\xE0\xAE\xAC "
    "\xA1\xAE\xAB\xA5\xA5 16\x8A\x81\xA0\xA9\xE2";
// "Библиотека спрайтов не может содержать более 255 спрайтов"
const char kSpriteLimitMessage[] =
    "\x81\xA8\xA1\xAB\xA8\xAE\xE2\xA5\xAA\xA0 \xE1\xAF\xE0\xA0\xA9\xE2\xAE\xA2 "
    "\xAD\xA5 \xAC\xAE\xA6\xA5\xE2 \xE1\xAE\xA4\xA5\xE0\xA6\xA0\xE2\xEC "
    "\xA1\xAE\xAB\xA5\xA5 255 \xE1\xAF\xE0\xA0\xA9\xE2\xAE\xA2";
const char kIlbUsage[] = "Parameters: Sprite mask(*.spr) ILB filename(test.ilb)";

namespace {

// Word i, or empty when the message has fewer.
const std::string& Word(const Message& m, size_t i) {
  // Static because a reference to it is returned and must outlive the call.
  static const std::string kNone;
  return i < m.words.size() ? m.words[i] : kNone;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// "cannot VERB 'FILE': MEANING (DOS error N)" (the verb part only when there is one) into
// out, taking no memory; returns the length.
size_t StopWords(char* out, size_t room, std::string_view verb, std::string_view file, int code) {
  int n;
  // The views carry no terminator of their own, so each is printed with its length as the
  // precision.
  if (verb.empty()) {
    n = std::snprintf(out, room, "%s (DOS error %d)", DosErrorMeaning(code), code);
  } else if (file.empty()) {
    n = std::snprintf(out, room, "cannot %.*s: %s (DOS error %d)", static_cast<int>(verb.size()),
                      verb.data(), DosErrorMeaning(code), code);
  } else {
    n = std::snprintf(out, room, "cannot %.*s '%.*s': %s (DOS error %d)",
                      static_cast<int>(verb.size()), verb.data(), static_cast<int>(file.size()),
                      file.data(), DosErrorMeaning(code), code);
  }
  // snprintf returns the length the whole text would need, not what it stored: a 100-byte text in
  // a room of 64 gives n = 100 and a result of 63. room must be at least 1, as room - 1 wraps at
  // 0.
  return n < 0 ? 0 : std::min(static_cast<size_t>(n), room - 1);
}

// Shared by EnglishText and StopText, so a stop and a rendered message say the same; the number
// 203 is part of the text here and does not follow any code passed in.
const char kLineLimitWords[] = "the text reaches 65535 lines here: out of memory (DOS error 203)";

// "REASON (DOS error N)" for the number in word i.
std::string DosReason(const Message& m, size_t i) {
  // The number is parsed only to find its meaning and is printed as the word itself: "3" gives
  // "path not found (DOS error 3)".
  int code = std::atoi(Word(m, i).c_str());
  return std::string(DosErrorMeaning(code)) + " (DOS error " + Word(m, i) + ")";
}

// Words from i on, joined with ", " and each quoted.
std::string QuotedList(const Message& m, size_t i) {
  std::string list;
  for (; i < m.words.size(); ++i) {
    if (!list.empty()) list += ", ";
    list += Quoted(m.words[i]);
  }
  return list;
}

// Word 1 is the reason and decides what the words from 2 on mean: the libraries looked for, the
// one library concerned, or for any other reason "stable" or a count of passes. A maker of this
// message must keep to these exact reason strings, since an unknown one falls through to the
// endless expansion text.
std::string UnresolvedText(const Message& m) {
  std::string text = "cannot resolve the call " + Quoted(Word(m, 0));
  const std::string& reason = Word(m, 1);
  if (reason.empty()) return text;
  text += ": ";
  if (reason == "no library") return text + "no macro library; looked for " + QuotedList(m, 2);
  if (reason == "no definition") {
    return text + "the library " + Quoted(Word(m, 2)) + " holds no complete definition of it";
  }
  if (reason == "fails") {
    return text + "a line of its definition in " + Quoted(Word(m, 2)) + " cannot be substituted";
  }
  if (Word(m, 2) == "stable") return text + "its expansion keeps calling it (the calls stopped changing)";
  return text + "its expansion keeps calling it (after " + Word(m, 2) + " passes)";
}

// The English text of a message, after its place and kind.
std::string EnglishText(const Message& m) {
  switch (m.id) {
    case MessageId::kLineCut:
      return "line longer than 255 bytes: cut at 255, the rest of it skipped";
    case MessageId::kLoneLineFeed:
      return "line feed without a carriage return: lines end at CR, so it stays inside the "
             "line (save the file with CR LF line ends, or give --lf)";
    case MessageId::kRunTimeError: {
      // A text beyond 8191 bytes, from a very long file name for instance, is cut rather than
      // refused.
      char text[8192];
      size_t n = StopWords(text, sizeof text, Word(m, 0), Word(m, 1), std::atoi(Word(m, 2).c_str()));
      return std::string(text, n);
    }
    case MessageId::kIncludeMissing:
      return "cannot open the include file " + Quoted(Word(m, 0)) + ": " + DosReason(m, 1);
    // GnuText returns before it gets here for a message with this id.
    case MessageId::kUnresolvedReport:
      return "";
    case MessageId::kUnresolvedCall:
      return UnresolvedText(m);
    case MessageId::kUnboundReference:
      return "the reference '@" + Word(m, 0) + "' has no value: the call binds no such " +
             "parameter (line so far: " + Quoted(Word(m, 2)) + ")";
    case MessageId::kReplacementLimit:
      return "1000 replacements in one line: a value refers to itself (line so far: " +
             Quoted(Word(m, 0)) + ")";
    case MessageId::kLineLimit:
      return kLineLimitWords;
    case MessageId::kCallSite:
      return "in the expansion of the call on this line";
    case MessageId::kCallTrace:
      // Arguments start at word 3, so three words or fewer mean a call without any.
      return "pass " + Word(m, 0) + ": " + Quoted(Word(m, 1)) + " expands " + Word(m, 2) +
             (m.words.size() > 3 ? " with " + QuotedList(m, 3) : std::string(" without arguments"));
    case MessageId::kIlbUsage:
      return "2 arguments needed, a sprite mask and the library to write (ilbgen MASK "
             "LIBRARY); " + Word(m, 0) + " given";
    case MessageId::kSpriteDataLimit:
      return "the sprite data reach 16384 bytes with " + Quoted(Word(m, 0)) +
             ": a library holds at most 16383; no library written";
    case MessageId::kSpriteCountLimit:
      return "a 256th sprite matches, " + Quoted(Word(m, 0)) +
             ": a library holds at most 255; no library written";
  }
  return "";
}

const char* KindWord(MessageKind kind) {
  switch (kind) {
    case MessageKind::kError: return "error";
    case MessageKind::kWarning: return "warning";
    case MessageKind::kNote: return "note";
  }
  return "error";
}

// One line: place, kind, text.
std::string GnuLine(const Message& m, std::string_view program) {
  std::string line;
  // A message without a file is placed by the program's name. Otherwise line and column are added
  // only when above 0, and a column only after a line: "a.src:12:5", "a.src:12" or just "a.src".
  if (m.file.empty()) {
    line.assign(program);
  } else {
    line = m.file;
    if (m.line > 0) line += ":" + std::to_string(m.line);
    if (m.line > 0 && m.column > 0) line += ":" + std::to_string(m.column);
  }
  line += ": ";
  line += KindWord(m.kind);
  line += ": ";
  line += EnglishText(m);
  line += "\n";
  return line;
}

}  // namespace

std::string GnuText(const Message& message, std::string_view program) {
  if (message.id == MessageId::kUnresolvedReport) return "";  // said call by call instead
  std::string text = GnuLine(message, program);
  // Notes go one level deep: notes attached to a note are not rendered.
  for (const Message& note : message.notes) text += GnuLine(note, program);
  return text;
}

// The lines come back without line ends, and the message's notes are not looked at. An empty
// result means that the message has no DOS console text.
std::vector<std::string> DosLines(const Message& m) {
  switch (m.id) {
    case MessageId::kRunTimeError:
    case MessageId::kLineLimit: {
      // The two ids keep the error's site in different words: word 0 for the line limit, whose
      // code is fixed at 203, and word 3 for a run-time error, whose code is in word 2.
      bool limit = m.id == MessageId::kLineLimit;
      char line[64];
      size_t n = StopText(line, sizeof line, false, "", "", "", 0,
                          limit ? 203 : std::atoi(Word(m, 2).c_str()), Word(m, limit ? 0 : 3).c_str());
      // StopText ends this form with CR LF, so n - 2 is the bare line. With a three-digit code, 21
      // characters before the site, 3 after it and the terminator leave room for a site of 39 in
      // the 64 bytes.
      return {std::string(line, n - 2)};  // without its CR LF
    }
    case MessageId::kIncludeMissing:
      return {"file not found:" + Word(m, 0)};
    case MessageId::kUnresolvedReport: {
      // The heading comes first, then each word as a line of its own, unquoted.
      std::vector<std::string> lines = {kUnresolvedHeading};
      lines.insert(lines.end(), m.words.begin(), m.words.end());
      return lines;
    }
    case MessageId::kUnboundReference: {
      std::vector<std::string> lines;
      // The first two lines appear only when word 3 is "1"; the fault line below always does.
      if (Word(m, 3) == "1") {
        lines.push_back("Macro:" + Word(m, 0) + " not found");
        lines.push_back("Source line:" + Word(m, 1));
      }
      lines.push_back("source line fault:" + Word(m, 2));
      return lines;
    }
    case MessageId::kReplacementLimit:
      return {"source line fault:" + Word(m, 0)};
    case MessageId::kIlbUsage:
      return {kIlbUsage};
    case MessageId::kSpriteDataLimit:
      return {kDataLimitMessage};
    case MessageId::kSpriteCountLimit:
      return {kSpriteLimitMessage};
    case MessageId::kLineCut:
    case MessageId::kLoneLineFeed:
    case MessageId::kUnresolvedCall:
    case MessageId::kCallSite:
    case MessageId::kCallTrace:
      return {};
  }
  return {};
}

const char* DosErrorMeaning(int code) {
  switch (code) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 101: return "disk write error";
    case 150: return "disk write-protected";
    case 152: return "drive not ready";
    case 203: return "out of memory";
    // Only codes not named above get here: 151 and 162 are a "general failure", 163 and 100 just
    // an "error".
    default: return code >= 150 && code <= 162 ? "general failure" : "error";
  }
}

// Writes one of three forms into the caller's buffer: the DOS line when for_tools is false, the
// line limit at file:line when line is above 0, or else the program's name with the StopWords
// text. The result is the length stored, and room must be at least 1.
size_t StopText(char* out, size_t room, bool for_tools, std::string_view program,
                std::string_view verb, std::string_view file, uint32_t line, int code,
                const char* site) {
  int n;
  if (!for_tools) {
    // The code is padded to three digits: 2 prints as 002.
    n = std::snprintf(out, room, "Runtime error %03d at %s.\r\n", code, site);
  } else if (line > 0) {
    // code, verb and site play no part in this form, as the shared words already name error 203.
    n = std::snprintf(out, room, "%.*s:%u: error: %s\n", static_cast<int>(file.size()),
                      file.data(), static_cast<unsigned>(line), kLineLimitWords);
  } else {
    n = std::snprintf(out, room, "%.*s: error: ", static_cast<int>(program.size()), program.data());
    // Clamping used to room - 1 leaves StopWords at least one byte of room, which its own room - 1
    // needs.
    size_t used = n < 0 ? 0 : std::min(static_cast<size_t>(n), room - 1);
    used += StopWords(out + used, room - used, verb, file, code);
    // The newline takes the terminator's place, so the caller must go by the returned length. In a
    // room of 64 a text of 62 gets its newline and returns 63, while one that fills all 63 goes
    // without.
    if (used + 1 < room) out[used++] = '\n';
    return used;
  }
  return n < 0 ? 0 : std::min(static_cast<size_t>(n), room - 1);
}
