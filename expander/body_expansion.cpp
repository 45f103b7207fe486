// Body expansion: a call line replaced by its macro's body, with "@" references to
// parameters substituted and "@L" names turned into run-wide unique labels AGL0, AGL1, ...
//
// One substitution serves every line. It works on the binding list of one call, held as
// views (in the pass's ExpansionRoom): the parameters bound from its argument text and the
// header's defaults, the slot of parameter n at index n - 1, then the call's local labels.
// A prepared body line is copied piece by piece: its literal text has no "@", so after a
// replacement the scan goes on behind it unless the value brings in an "@" or the line
// reaches 255 bytes and is cut; then the line as it stands is scanned again from the value
// on, which is where the rescan from the line's start would find its next reference.
#include "expander/body_expansion.h"

#include <bit>
#include <cstring>

#include "expander/body_pieces.h"
#include "expander/call_resolution.h"
#include "expander/run_report.h"

namespace {

// Each replacement is scanned again, so a value that refers to itself would rewrite the
// line for ever; past this many replacements the line fails as a source line fault.
constexpr int kMaxReplacements = 1000;

// "00" to "99", for writing decimal numbers two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The count of decimal digits of n: from its bit length, which puts it between two
// powers of ten (n | 1 has as many digits as n, and at least one).
size_t DigitCount(uint32_t n) {
  static constexpr uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};
  uint32_t m = n | 1;
  size_t bits = static_cast<size_t>(32 - std::countl_zero(m));
  size_t below = (bits * 1233) >> 12;  // bits * log10(2), the digits of 2^bits less one at most
  return below + (m >= kPowers[below] ? 1 : 0);
}

// n in decimal into out (room for 10 bytes); returns the digits' count.
size_t Decimal(uint32_t n, char* out) {
  size_t digits = DigitCount(n);
  char* at = out + digits;
  while (n >= 100) {
    const char* pair = kDigitPairs + 2 * (n % 100);
    n /= 100;
    *--at = pair[1];
    *--at = pair[0];
  }
  if (n >= 10) {
    *--at = kDigitPairs[2 * n + 1];
    *--at = kDigitPairs[2 * n];
  } else {
    *--at = static_cast<char>('0' + n);
  }
  return digits;
}

// "AGL" and the counter into out (room for 14 bytes); the counter advances.
size_t FormatLabel(int32_t* counter, char* out) {
  out[0] = 'A';
  out[1] = 'G';
  out[2] = 'L';
  size_t n = 3;
  int32_t number = *counter;
  uint32_t magnitude = static_cast<uint32_t>(number);
  if (number < 0) {
    out[n++] = '-';
    magnitude = 0u - magnitude;
  }
  n += Decimal(magnitude, out + n);
  *counter = static_cast<int32_t>(static_cast<uint32_t>(number) + 1u);
  return n;
}

// Copies n bytes (at most 255) a 16-byte word at a time, the first word whatever n is.
// REQUIRES: 16 bytes at from and kWordSlack bytes behind from + n may be read, as many at
// to and behind to + n written (what stands there is overwritten).
void CopyWords(char* to, const char* from, size_t n) {
  static_assert(kWordSlack == 16 && sizeof(Binding::label) >= kWordSlack);
  std::memcpy(to, from, 16);
  for (size_t k = 16; k < n; k += 16) std::memcpy(to + k, from + k, 16);
}

// ---- One call ----

// The call being expanded, made by ExpandCall and handed down.
struct CallExpansion {
  ExpanderState* run;
  ExpansionRoom* room;
  size_t parameterCount;  // bindings bound from the call; local labels follow them
  uint32_t lineIndex;     // of the call line in the pass's text
  uint32_t number;        // of the expansion
  const PreparedDefinition* definition;
  const BodyLine* body;   // the body line being substituted
};

// The origin of the line the body line being substituted makes.
LineOrigin BodyOrigin(const CallExpansion& call) {
  return LineOrigin{call.body->line, call.number, call.definition->file};
}

void ResetScratch(ScratchBytes* scratch) {
  scratch->chunk = 0;
  scratch->used = 0;
}

const char* Keep(ScratchBytes* scratch, const char* bytes, size_t n) {
  if (scratch->chunks.empty() || scratch->used + n > ScratchBytes::kChunkSize) {
    if (!scratch->chunks.empty()) ++scratch->chunk;
    if (scratch->chunk == scratch->chunks.size())
      scratch->chunks.emplace_back(new char[ScratchBytes::kChunkSize]);
    scratch->used = 0;
  }
  char* kept = scratch->chunks[scratch->chunk].get() + scratch->used;
  if (n) std::memcpy(kept, bytes, n);
  scratch->used += n;
  return kept;
}

// ---- The binding list ----

const char* ValueOf(const Binding& binding) {
  return binding.value ? binding.value : binding.label;
}

// The first pair whose key is key, or nullptr. The search starts at pair from, where the
// caller knows no earlier key can match. The pointer is good until a pair is added.
const Binding* FindBinding(const CallExpansion& call, const char* key, size_t n,
                           size_t from = 0) {
  const BindingList& bindings = call.room->bindings;
  const Binding* binding = bindings.room.get() + from;
  const Binding* end = bindings.room.get() + bindings.count;
  for (; binding != end; ++binding)
    if (binding->keyLength == n && SameBytes(binding->key, key, n)) return binding;
  return nullptr;
}

// A local-label name is bound to a new label the first time it is met in an expansion;
// returns its pair. name_lives: the name's bytes outlive the expansion, so they need no
// copy. Parameter keys are numbers, so the search skips the call's parameters.
const Binding* BindLocalLabel(const CallExpansion& call, const char* name, size_t n,
                              bool name_lives) {
  const Binding* found = FindBinding(call, name, n, call.parameterCount);
  if (found) return found;
  Binding* label = AddBinding(&call.room->bindings);
  label->key = name_lives ? name : Keep(&call.room->scratch, name, n);
  label->value = nullptr;
  label->keyLength = static_cast<uint8_t>(n);
  label->valueLength = static_cast<uint8_t>(FormatLabel(&call.run->labelCounter, label->label));
  label->valueMarks = 0;
  return label;
}

// ---- Substitution ----

// A reference (name) without a value in the line as it stands.
void ReportFault(const CallExpansion& call, const char* name, size_t name_length,
                 const char* line, size_t n) {
  ReportUnboundReference(call.run, std::string_view(name, name_length),
                         call.room->bindings.count != 0, call.lineIndex,
                         std::string_view(line, n), BodyOrigin(call));
}

void ReportLimit(const CallExpansion& call, const char* line, size_t n) {
  ReportReplacementLimit(call.run, std::string_view(line, n), BodyOrigin(call));
}

// line[at, end) becomes value; the line is cut at 255 bytes. True when it was cut.
bool Replace(char* line, size_t* length, size_t at, size_t end, const Binding& value) {
  size_t room = Text::kMax - at;
  size_t value_kept = value.valueLength < room ? value.valueLength : room;
  size_t tail = *length - end;
  size_t tail_kept = tail < room - value_kept ? tail : room - value_kept;
  std::memmove(line + at + value_kept, line + end, tail_kept);
  std::memcpy(line + at, ValueOf(value), value_kept);
  *length = at + value_kept + tail_kept;
  return value_kept < value.valueLength || tail_kept < tail;
}

// Replaces the references of line (255 bytes of room, *length used) from from on, each
// replacement scanned again; replacements counts those made before. *cut is set when a
// replacement cut the line.
bool SubstituteFrom(const CallExpansion& call, char* line, size_t* length, size_t from,
                    int replacements, bool* cut) {
  Reference reference;
  while (ReferenceAt(line, *length, from, &reference)) {
    if (replacements == kMaxReplacements) {
      ReportLimit(call, line, *length);
      return false;
    }
    char name[Text::kMax];
    std::memcpy(name, line + reference.at + 1, reference.nameLength);
    const Binding* value = IsLocalLabelName(name, reference.nameLength)
                               ? BindLocalLabel(call, name, reference.nameLength, false)
                               : FindBinding(call, name, reference.nameLength);
    if (!value) {
      ReportFault(call, name, reference.nameLength, line, *length);
      return false;
    }
    *cut |= Replace(line, length, reference.at, reference.end, *value);
    from = reference.at;
    ++replacements;
  }
  return true;
}

// The rest of a body line from the reference of piece on, value its binding (nullptr when
// it has none), out holding the line up to the reference: the line as it stands is
// scanned for references from the reference on, its value put in first.
bool SubstituteRest(const CallExpansion& call, const BodyPiece& piece, const Binding* value,
                    char* out, size_t length, size_t* out_length, int replacements,
                    bool* cut) {
  const ByteView text = call.body->text;
  size_t at = piece.at();
  std::memcpy(out + length, text.bytes + at, text.length - at);
  size_t line_length = length + text.length - at;
  if (!value) {
    ReportFault(call, text.bytes + at + 1, piece.nameLength, out, line_length);
    return false;
  }
  *cut |= Replace(out, &line_length, length, length + piece.end - at, *value);
  *out_length = line_length;
  return SubstituteFrom(call, out, out_length, length, replacements + 1, cut);
}

// The binding of a piece's reference that names no parameter of the call.
const Binding* OtherBinding(const CallExpansion& call, const BodyPiece& piece) {
  const char* name = call.body->text.bytes + piece.at() + 1;
  return piece.slot == BodyPiece::kLabel ? BindLocalLabel(call, name, piece.nameLength, true)
                                         : FindBinding(call, name, piece.nameLength);
}

// Substitutes the body line call.body into out (room for 255 + kWordSlack bytes): its
// literal text and the values put in are copied in words. *no_dot: the line is known to
// hold no "." (its literal text and the values put in hold none). *cut: the body line was
// cut when read, or the line was cut at 255 bytes here.
bool SubstitutePrepared(const CallExpansion& call, char* out, size_t* out_length,
                        bool* no_dot, bool* cut) {
  const BodyLine& body = *call.body;
  uint8_t marks = body.literalDot ? kValueHasDot : 0;  // of the text put in so far
  *no_dot = false;
  *cut = body.cut;
  const char* text = body.text.bytes;
  size_t n = body.text.length;
  size_t length = 0;  // out holds the line up to the piece; text from the piece on follows
  int replacements = 0;
  const BodyPiece* piece = call.definition->pieces.data() + body.firstPiece;
  const BodyPiece* last = piece + body.pieceCount;
  // A line holds fewer references than the replacement bound: only a rescan can reach it.
  static_assert(kMaxReplacements > Text::kMax);
  for (; piece != last; ++piece) {
    CopyWords(out + length, text + piece->start, piece->literal);
    length += piece->literal;
    if (piece->slot == BodyPiece::kNoReference) break;  // the line's last piece
    const Binding* value = piece->slot < call.parameterCount
                               ? &call.room->bindings.room[piece->slot]
                               : OtherBinding(call, *piece);
    if (!value || (value->valueMarks & kValueHasAt) ||
        length + value->valueLength + n - piece->end > Text::kMax)
      return SubstituteRest(call, *piece, value, out, length, out_length, replacements, cut);
    CopyWords(out + length, ValueOf(*value), value->valueLength);
    length += value->valueLength;
    marks |= value->valueMarks;
    ++replacements;
  }
  *out_length = length;
  *no_dot = !(marks & kValueHasDot);
  return true;
}

// The call's name, "object.method" (the object part holds no "."): mostly a stretch of the
// call text; else built in room (511 bytes).
std::string_view CallName(const char* text, size_t n, const CallParts& parts, char* room) {
  size_t object = parts.objectLength;
  size_t length = object + 1 + parts.method.length;
  if (object < n && text[object] == '.' &&
      (parts.method.length == 0 || parts.method.bytes == text + object + 1))
    return std::string_view(text, length);
  std::memcpy(room, text, object);
  room[object] = '.';
  std::memcpy(room + object + 1, parts.method.bytes, parts.method.length);
  return std::string_view(room, length);
}

// Reports the call about to be expanded with its bindings, for the trace.
void TraceCall(ExpanderState* run, std::string_view call_text,
               const PreparedDefinition& definition, LineOrigin origin) {
  std::vector<std::string> values;
  for (size_t k = 0; k < run->room.bindings.count; ++k) {
    const Binding& binding = run->room.bindings.room[k];
    values.push_back(std::string(binding.key, binding.keyLength) + "=" +
                     std::string(ValueOf(binding), binding.valueLength));
  }
  ReportCallTrace(run, static_cast<uint32_t>(run->passes + 1), call_text, definition.file,
                  definition.headerLine, values, origin);
}

}  // namespace

bool ExpandCall(ExpanderState* run, std::string_view call_text, uint32_t line_index,
                LineOrigin origin, LineList* out) {
  ExpansionRoom* room = &run->room;
  CallParts parts;
  CutCall(call_text.data(), call_text.size(), &parts);
  char built[2 * Text::kMax + 1];
  std::string_view name = CallName(call_text.data(), call_text.size(), parts, built);
  const PreparedDefinition* definition =
      ResolveCall(&run->resolved, &run->libraries, &run->files, name,
                  name.substr(0, parts.objectLength), parts.method.view());
  if (!definition) return false;
  // The values are views of the argument text: a copy of it with slack behind.
  char arguments[Text::kMax + kWordSlack];
  CopyBytes(arguments, parts.arguments.bytes, parts.arguments.length);
  BindArguments(std::string_view(arguments, parts.arguments.length), definition->defaults,
                &room->bindings);
  ResetScratch(&room->scratch);
  if (run->settings.trace) TraceCall(run, call_text, *definition, origin);
  uint32_t number = AddExpansion(&run->expansions, origin);
  CallExpansion call{run, room, room->bindings.count, line_index, number, definition, nullptr};
  for (const BodyLine& body : definition->lines) {
    call.body = &body;
    char line[Text::kMax + kWordSlack];
    size_t length = 0;
    bool no_dot = false;
    bool cut = false;
    if (!SubstitutePrepared(call, line, &length, &no_dot, &cut)) {
      run->failedCalls.emplace(name);
      return false;
    }
    AddBytes(out, line, length, BodyOrigin(call));
    if (no_dot) out->tail->kind = kNoCall;
    out->tail->cut = cut;
  }
  return true;
}
