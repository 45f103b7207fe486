// Fuzz target: the expander's line analysers on arbitrary lines, each checked against a
// plain std::string model of its rules and the 255-byte bound; the line list; names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/text.h"
#include "expander/body_pieces.h"
#include "expander/call_binding.h"
#include "expander/call_syntax.h"
#include "expander/declarations.h"
#include "expander/driver.h"
#include "expander/line_list.h"

namespace {

using Bytes = std::string;

// Aborting is how a mismatch becomes a crash that the fuzzer records along with its input. The
// input goes out in hex because it may hold control or NUL bytes, while got and want print only up
// to their first NUL.
[[noreturn]] void Fail(const char* what, const Bytes& input, const Bytes& got,
                       const Bytes& want) {
  std::fprintf(stderr, "line_fuzz: %s\n  input: ", what);
  for (unsigned char c : input) std::fprintf(stderr, "%02X ", c);
  std::fprintf(stderr, "\n  got:   [%s]\n  want:  [%s]\n", got.c_str(), want.c_str());
  std::abort();
}

// Callers build got and want even when ok is true, so both expressions must be valid on the
// passing path too.
void Expect(bool ok, const char* what, const Bytes& input, const Bytes& got = {},
            const Bytes& want = {}) {
  if (!ok) Fail(what, input, got, want);
}

// The length bound is tested first, so an overlong text is reported as such and not as a plain
// mismatch.
void ExpectText(const Text& got, const Bytes& want, const char* what, const Bytes& input) {
  Expect(got.size() <= Text::kMax, "text longer than 255 bytes", input, got.str());
  Expect(got.view() == want, what, input, got.str(), want);
}

Bytes Cut(const Bytes& s) { return s.substr(0, Text::kMax); }

// ---- Call recognition, as the source language defines it ----

Bytes ModelClean(const Bytes& line) {
  // Going through unsigned char keeps bytes from 0x80 up; as signed chars they would be negative
  // and fall below 0x20. Tabs are dropped here, which leaves the space as the only blank to trim
  // from the front.
  Bytes out;
  for (unsigned char c : line)
    if (c >= 0x20) out += static_cast<char>(c);
  size_t first = out.find_first_not_of(' ');
  return first == Bytes::npos ? Bytes() : out.substr(first);
}

// Without a ';' find gives npos and substr keeps the whole line. Quotes give no protection: a ';'
// inside them cuts the line as well.
Bytes ModelStripComment(const Bytes& line) { return line.substr(0, line.find(';')); }

// Drops quoted text outside parentheses. The flags change before the test, so an opening quote is
// dropped and its closing quote kept: a "b" c becomes a " c. Inside parentheses quotes are kept
// but still toggle the flag, so a quoted ')' ends the parentheses and is itself dropped: o.m("x)")
// becomes o.m("x").
Bytes ModelSquash(const Bytes& line) {
  bool outside_quotes = true, in_parentheses = false;
  Bytes out;
  for (char c : line) {
    if (c == '"') outside_quotes = !outside_quotes;
    if (c == '(') in_parentheses = true;
    if (c == ')') in_parentheses = false;
    if (in_parentheses || outside_quotes) out += c;
  }
  return out;
}

// Covers the control bytes, the space and '!' (0x21). The cast keeps bytes from 0x80 up from
// counting as delimiters.
bool IsDelimiter(char c) { return static_cast<unsigned char>(c) <= 0x21; }

// Sets text and name to the call of the working copy; false when it holds no ".".
bool ModelParseCall(const Bytes& line, Bytes* text, Bytes* name) {
  // The order matters: comments are cut before quotes are looked at, so a ';' in a quoted argument
  // ends the call text.
  Bytes w = ModelSquash(ModelStripComment(ModelClean(line)));
  size_t dot = w.find('.');
  if (dot == Bytes::npos) return false;
  // The name grows outwards from the first dot, and only the forward walk stops at '('. For "call
  // obj.add(1,2) x" dot is 8, begin 5, end 12 and close 16, which gives the text "obj.add(1,2)"
  // and the name "obj.add".
  size_t begin = dot;
  while (begin > 0 && !IsDelimiter(w[begin - 1])) --begin;
  size_t end = dot + 1;
  while (end < w.size() && !IsDelimiter(w[end]) && w[end] != '(') ++end;
  size_t call_end = end;
  if (end < w.size() && w[end] == '(') {
    // The first ')' closes the call, with no count of nesting; with none, the call runs to the end
    // of the line.
    size_t close = w.find(')', end + 1);
    call_end = close == Bytes::npos ? w.size() : close + 1;
  }
  *text = w.substr(begin, call_end - begin);
  *name = w.substr(begin, end - begin);
  return true;
}

// Every list of the checks takes its lines from here.
LineStorage storage;

Bytes lastCallText;  // the call text the last CheckCallSyntax found ("" for none)

void CheckCallSyntax(const Bytes& input) {
  Bytes line = Cut(input);
  Bytes text, name;
  bool is_call = ModelParseCall(line, &text, &name);
  char work[Text::kMax];
  CallSpan span;
  bool found = RecogniseCall(line.data(), line.size(), work, &span);
  // Cleared ahead of the return below, so a line without a call cannot leave the call of an
  // earlier input to be checked again.
  lastCallText.clear();
  Expect(found == is_call, "RecogniseCall's verdict", input);
  if (!found || !is_call) return;
  Bytes got(span.text, span.length);
  Expect(got == text, "RecogniseCall's call text", input, got, text);
  Expect(Bytes(span.text, span.nameLength) == name, "RecogniseCall's call name", input,
         Bytes(span.text, span.nameLength), name);
  lastCallText = got;
}

// ---- Data declarations ----

// The converted line, or false when the line is no declaration.
bool ModelConvert(const Bytes& line, Bytes* converted) {
  size_t colon = line.find(':');
  if (colon == Bytes::npos) return false;
  // The type is the run of bytes from 0x41 up right behind the first colon, so "byte_" is no type,
  // while "byte2" stops at the digit and counts as "byte". Whatever follows the type is not
  // carried into the converted line.
  size_t end = colon + 1;
  while (end < line.size() && static_cast<unsigned char>(line[end]) >= 0x41) ++end;
  Bytes type = line.substr(colon + 1, end - colon - 1);
  if (type != "byte" && type != "word" && type != "string") return false;
  size_t c = colon + 1;  // 1-based position of the colon
  // Walks back from the colon to the nearest blank outside quotes; k ends as the length of the
  // text kept in front. For msg "hi there":string c is 15 and k stops at 4, so the value is "hi
  // there" with its quotes and the result is msg db "hi there",0.
  size_t k = c;
  bool in_quotes = false;
  // k starts at 1 or more, so the decrement cannot wrap. When no blank is found k ends at 0 and
  // all the text before the colon is the value.
  while (--k > 0) {
    unsigned char ch = static_cast<unsigned char>(line[k - 1]);
    if (ch == '"') in_quotes = !in_quotes;
    if (in_quotes) continue;
    if (ch <= 0x20) break;
  }
  Bytes value = line.substr(k, c - 1 - k);
  *converted = line.substr(0, k) + (type == "word" ? "dw " : "db ") + value;
  // Appended before the final cut, so a line close to 255 bytes can lose some or all of this
  // ending.
  if (type == "string") *converted += ",0";
  *converted = Cut(*converted);
  return true;
}

void CheckDeclaration(const Bytes& input) {
  Bytes line = Cut(input);
  LineList out;
  Init(&out, &storage);
  Bytes want;
  bool is_declaration = ModelConvert(line, &want);
  bool converted = ConvertDeclaration(line.data(), line.size(), LineOrigin{}, &out);
  Expect(converted == is_declaration, "ConvertDeclaration's verdict", input,
         converted ? "declaration" : "none", is_declaration ? "declaration" : "none");
  // The count is settled before out.head is read, so a converted line is known to be there.
  Expect(Count(&out) == (converted ? 1 : 0), "ConvertDeclaration's output count", input);
  if (converted) ExpectText(Text(LineBytes(out.head), out.head->length), want,
                            "ConvertDeclaration's line", input);
  Done(&out);
}

// ---- Call splitting and binding ----

Bytes ModelObject(const Bytes& text) {
  // The object ends at the first dot, whereas ModelMethod stops at the last dot outside
  // parentheses: "a.b.c" gives object "a" and method "c".
  size_t dot = text.find('.');
  return dot == Bytes::npos ? Bytes() : text.substr(0, dot);
}

// Scans from the right, skipping what lies between ')' and '('. For "obj.add(1,2)" collecting
// stops at ')', resumes at '(' and gathers "add" up to the dot. Text with no such dot gives an
// empty method, even if characters were collected.
Bytes ModelMethod(const Bytes& text) {
  Bytes result;
  bool collecting = true;
  size_t i = text.size();
  while (i >= 1) {
    if (text[i - 1] == ')') collecting = false;
    if (text[i - 1] == '(') {
      collecting = true;
      // The step moves onto the character before '(', which is then collected without a test for
      // parentheses: "a.b)(" gives "b)". A '(' at the very front leaves nothing to step onto.
      if (--i == 0) return Bytes();
    }
    if (collecting) {
      if (text[i - 1] == '.') return result;
      result.insert(result.begin(), text[i - 1]);
    }
    --i;
  }
  return Bytes();
}

// Collects from the right, starting at a ')' and returning at the first '(' met. Nested calls are
// therefore not kept whole: "o.m(f(1),2)" gives "1,2", as the inner ')' is skipped and the inner
// '(' ends the scan. A missing ')' or '(' gives an empty result.
Bytes ModelArguments(const Bytes& text) {
  Bytes result;
  bool collecting = false;
  size_t i = text.size();
  while (i >= 1) {
    if (text[i - 1] == ')') {
      collecting = true;
      if (--i == 0) return Bytes();
    }
    if (text[i - 1] == '(') return result;
    if (collecting) result.insert(result.begin(), text[i - 1]);
    --i;
  }
  return Bytes();
}

// Returns keys and values alternately in one flat list, numbered from 1. Every comma splits, even
// within quotes or parentheses: "a,,b" gives 1, a, 2, empty, 3, b. Empty text gives no pairs, but
// "a," gives a second, empty value.
std::vector<Bytes> ModelSplit(const Bytes& text) {
  std::vector<Bytes> pairs;
  Bytes value;
  unsigned n = 1;
  for (char c : text) {
    if (c == ',') {
      pairs.push_back(std::to_string(n++));
      pairs.push_back(value);
      value.clear();
    } else {
      value += c;
    }
  }
  if (!text.empty()) {
    pairs.push_back(std::to_string(n));
    pairs.push_back(value);
  }
  return pairs;
}

// Copies by length, so lines holding NUL bytes compare in full.
std::vector<Bytes> Lines(LineList* list) {
  std::vector<Bytes> lines;
  for (const LineNode* node = list->head; node; node = node->next)
    lines.emplace_back(LineBytes(node), node->length);
  return lines;
}

void CheckCallBinding(const Bytes& input) {
  Bytes text = Cut(input);
  Text t(text);
  CallParts parts;
  CutCall(t.data(), t.size(), &parts);
  ExpectText(Text(t.data(), parts.objectLength), ModelObject(text), "CutCall object", input);
  ExpectText(Text(parts.method.view()), ModelMethod(text), "CutCall method", input);
  ExpectText(Text(parts.arguments.view()), ModelArguments(text), "CutCall arguments", input);
  std::vector<ByteView> arguments;
  // Splits the whole text and not just the arguments part, so the splitter meets arbitrary bytes
  // as well.
  SplitArgumentViews(t.view(), &arguments);
  std::vector<Bytes> got;
  for (size_t k = 0; k < arguments.size(); ++k) {
    got.emplace_back(ParameterKey(k + 1));
    got.emplace_back(arguments[k].view());
  }
  Expect(got == ModelSplit(text), "SplitArgumentViews", input);
}

// ---- ModelReference substitution ----

bool IsIdent(char c) {
  // Plain ASCII ranges keep the test independent of the locale; an underscore ends a name.
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct ModelReference {
  Bytes prefix, name, suffix;
};

// Looks at the first '@' only, and one '!' right after the name is swallowed: "ab@x!yz" gives
// "ab", "x" and "yz". An empty name still counts when something follows the '@', but an '@' at the
// very end is no reference. On false, prefix and suffix may be stale.
bool ModelFindReference(const Bytes& line, ModelReference* ref) {
  ref->name.clear();
  size_t at = line.find('@');
  if (at == Bytes::npos) return false;
  ref->prefix = line.substr(0, at);
  size_t i = at + 1;
  while (i < line.size() && IsIdent(line[i])) ref->name += line[i++];
  if (i < line.size()) {
    if (line[i] == '!') ++i;
    ref->suffix = line.substr(i);
    return true;
  }
  if (ref->name.empty()) return false;
  ref->suffix.clear();
  return true;
}

// The first line of input is the body line; every further line is a key or a value.
void CheckSubstitution(const Bytes& input) {
  std::vector<Bytes> parts;
  size_t start = 0;
  for (size_t lf; (lf = input.find('\n', start)) != Bytes::npos; start = lf + 1)
    parts.push_back(Cut(input.substr(start, lf - start)));
  parts.push_back(Cut(input.substr(start)));
  Bytes line = parts[0];
  std::vector<Bytes> params(parts.begin() + 1, parts.end());
  if (params.size() % 2) params.pop_back();
  if (params.size() > 64) params.resize(64);

  ModelReference ref;
  bool has_ref = ModelFindReference(line, &ref);
  Reference got;
  bool found = ReferenceAt(line.data(), line.size(), 0, &got);
  Expect(found == has_ref, "ReferenceAt's verdict", input);
  if (found && has_ref) {
    Expect(line.substr(0, got.at) == ref.prefix, "the text in front of the reference", input);
    Expect(line.substr(got.at + 1, got.nameLength) == ref.name, "the reference's name", input);
    // An end offset beyond the line makes substr throw, which stops the run as well.
    Expect(line.substr(got.end) == ref.suffix, "the text behind the reference", input);
  }
  (void)params;
}

// ---- Names: the command line, output names, header names ----

void CheckNames(const Bytes& input) {
  // The input's NUL-separated pieces as the words of argv: an empty word is none, words
  // beginning "--" are options, whole and apart from the arguments, up to a word "--".
  std::vector<std::string> argv_words;
  // Adjacent NULs yield empty words and an empty input yields one, so the loops below must skip
  // them as the model requires.
  for (size_t start = 0;;) {
    size_t end = input.find('\0', start);
    argv_words.push_back(input.substr(start, end == Bytes::npos ? Bytes::npos : end - start));
    if (end == Bytes::npos) break;
    start = end + 1;
  }
  CommandLineSet(argv_words, "/prog/dir/brismond");
  std::vector<Bytes> words;
  std::vector<std::string> options;
  bool ended = false;
  for (const Bytes& word : argv_words) {
    if (word.empty()) continue;
    // Only the first "--" is swallowed; later ones are ordinary arguments. The words --x, a, --,
    // --y give the option --x and the arguments a and --y.
    if (!ended && word == "--") ended = true;
    else if (!ended && word.compare(0, 2, "--") == 0) options.push_back(word);
    else words.push_back(word);
  }
  Expect(OptionWords() == options, "OptionWords", input);
  Expect(ArgCount() == words.size(), "ArgCount", input);
  for (size_t i = 0; i < words.size(); ++i)
    Expect(Arg(i + 1) == words[i], "Arg, whole", input, Bytes(Arg(i + 1)), words[i]);
  Expect(Arg(words.size() + 1).empty(), "an argument beyond the count", input);
  // A Windows command tail: every word it splits into holds no blank or tab unless the
  // tail held a quote, and splitting never reads past the tail.
  if (input.find('"') == Bytes::npos) {
    for (const std::string& word : SplitCommandTail(input))
      Expect(!word.empty() && word.find_first_of(" \t") == std::string::npos,
             "SplitCommandTail without quotes", input);
  }
  Expect(Arg(0) == "/prog/dir/brismond", "Arg(0)", input);
  Expect(DosDirectoryPart(Arg(0)) == "/prog/dir/", "the program's directory", input);

  // The output name: the extension of the last part only, nothing cut.
  size_t last_part = input.find_last_of("\\/");
  // A dot before this position belongs to a directory: in "a.b/c" last_part is 4 and the dot is at
  // 1, so it starts no extension.
  last_part = last_part == Bytes::npos ? 0 : last_part + 1;
  size_t dot = input.rfind('.');
  Bytes output = dot == Bytes::npos || dot < last_part ? input + "asm" : input.substr(0, dot + 1) + "asm";
  Expect(ChangeExtension(input, "asm") == output, "ChangeExtension", input,
         ChangeExtension(input, "asm"), output);
}

// ---- The line list ----

// Plays the input as operations on two lists, each beside a vector of its lines.
void CheckLineList(const Bytes& input) {
  LineList lists[2];
  std::vector<Bytes> models[2];
  Init(&lists[0], &storage);
  Init(&lists[1], &storage);
  size_t pos = 0;
  // Yields 0 once the input is used up, so pos never passes its end and a truncated last operation
  // still runs.
  auto next = [&]() -> unsigned {
    return pos < input.size() ? static_cast<unsigned char>(input[pos++]) : 0;
  };
  while (pos < input.size()) {
    // Bit 0 picks the list and the remaining bits the operation. Each round consumes up to three
    // bytes; the text is only peeked at, so its bytes are read again as later operations.
    unsigned op = next();
    int which = op & 1;
    LineList* list = &lists[which];
    std::vector<Bytes>& model = models[which];
    unsigned index = next() % (model.size() + 2);  // now and then one past the end
    Bytes text = input.substr(pos, next() % 8);
    switch ((op >> 1) % 6) {
      case 0: case 1:
        Add(list, Text(text));
        model.push_back(text);
        break;
      case 2:
        // The model's front() needs a line to exist, so moving and dropping are skipped on an
        // empty list.
        if (!model.empty()) {
          MoveFirstLine(list, &lists[1 - which]);
          models[1 - which].push_back(model.front());
          model.erase(model.begin());
        }
        break;
      case 3:
        if (!model.empty()) {
          DropFirstLine(list);
          model.erase(model.begin());
        }
        break;
      case 4:
        // The receiving list's former lines are replaced, not extended, and the source ends up
        // empty.
        TakeFrom(&lists[1 - which], list);
        models[1 - which] = model;
        model.clear();
        break;
      case 5:
        if (index % 4 == 0) {
          // A list must be empty and usable again after this, since later rounds add to it without
          // another Init.
          Done(list);
          model.clear();
        }
        Expect(Equals(&lists[0], &lists[1]) == (models[0] == models[1]), "Equals", input);
        break;
    }
    // Checks only the list the operation was played on; changes to the other one show up in a
    // later round or in the final comparison.
    Expect(Count(list) == model.size(), "Count", input);
  }
  for (int k = 0; k < 2; ++k) Expect(Lines(&lists[k]) == models[k], "the lines in order", input);
  // The storage is set up once and shared by all inputs, so both lists are finished before the
  // next input starts.
  Done(&lists[0]);
  Done(&lists[1]);
}

}  // namespace

// libFuzzer calls this once before the first input; the storage has to be ready before any check
// ties a list to it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Init(&storage);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes input(reinterpret_cast<const char*>(data), size);
  CheckCallSyntax(input);
  CheckDeclaration(input);
  CheckCallBinding(input);
  // Arbitrary bytes seldom look like a call, so a call found in the input is bound on its own too.
  // This relies on CheckCallSyntax having run first for the same input.
  if (!lastCallText.empty()) CheckCallBinding(lastCallText);
  CheckSubstitution(input);
  CheckLineList(input);
  CheckNames(input);
  return 0;
}
