// Dependency files in the form gcc -MD -MP writes them, so that make's include and
// ninja's "deps = gcc" read them alike; a name either would misread is refused.
#include "common/depfile.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos_file.h"
#include "common/os.h"
#include "common/program_end.h"

namespace {

// A rule's target takes "%" escaped too: unescaped it makes the rule a pattern.
bool EscapedByBackslash(char c, bool target) {
  return c == ' ' || c == '\t' || c == '#' || c == ':' || (target && c == '%');
}

// Bytes that make cannot take in a name whatever the spelling (";" starts a recipe, "="
// makes a variable, a line feed ends the rule) or that ninja ends a name at.
bool Unwritable(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  for (char u : std::string_view("\"&'*;<=>?^`|"))
    if (c == static_cast<unsigned char>(u)) return true;
  return false;
}

// The first name of the depfile that cannot be written, or nullptr.
const std::string* UnwritableName(const std::string& target,
                                  const std::vector<std::string>& prerequisites) {
  if (UnwritableByte(target) >= 0) return &target;
  for (const std::string& name : prerequisites)
    if (UnwritableByte(name) >= 0) return &name;
  return nullptr;
}

// name for a message line: control bytes and DEL shown as \xNN.
std::string Shown(const std::string& name) {
  std::string out;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      out += c;
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", u);
    out += hex;
  }
  return out;
}

[[noreturn]] void RefuseName(const char* program, std::string_view depfile_name,
                             const std::string& name) {
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(UnwritableByte(name)));
  std::string line = std::string(program) + ": error: " + std::string(depfile_name) +
                     " not written: make and ninja cannot read the file name '" + Shown(name) +
                     "' (byte " + byte + ")\n";
  OsWriteAll(OsStandardError(), line.data(), line.size());
  EndProgram(kDepfileNameExitCode);
}

}  // namespace

int UnwritableByte(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (Unwritable(c)) return c;
    if (c != '\\') continue;
    // make and ninja read backslashes before ":", "#", "$" or the end of a name differently.
    size_t next = name.find_first_not_of('\\', i);
    if (next == std::string_view::npos || std::string_view(":#$").find(name[next]) != std::string_view::npos)
      return c;
    i = next - 1;
  }
  return -1;
}

namespace {

std::string Escaped(std::string_view name, bool target) {
  std::string out;
  out.reserve(name.size() + 8);
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '\\') {
      size_t run = 1;  // a run of backslashes, doubled only where it would escape
      while (i + run < name.size() && name[i + run] == '\\') ++run;
      bool before_escape = i + run == name.size() || EscapedByBackslash(name[i + run], target);
      out.append(before_escape ? 2 * run : run, '\\');
      i += run - 1;
    } else if (c == '$') {
      out += "$$";
    } else {
      if (EscapedByBackslash(c, target)) out += '\\';
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string MakeEscaped(std::string_view name) { return Escaped(name, false); }

std::string MakeEscapedTarget(std::string_view name) { return Escaped(name, true); }

std::string FormatDepfile(std::string_view target, const std::vector<std::string>& prerequisites) {
  std::vector<std::string> names;
  for (const std::string& name : prerequisites) names.push_back(MakeEscaped(name));
  std::string text = MakeEscapedTarget(target) + ":";
  for (const std::string& name : names) text += " " + name;
  text += "\n";
  for (const std::string& name : prerequisites) text += MakeEscapedTarget(name) + ":\n";
  return text;
}

namespace {

// The path of name from the current directory's root, its "." parts and doubled "/" taken
// out and each ".." with the part before it, so that two spellings of one name compare
// equal (links are not followed: a spelling through one still differs).
std::string PlainPath(std::string_view name) {
  std::string path = DosPath(name);
  if (path.empty() || path[0] != '/') path = OsCurrentDirectory() + "/" + path;
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string plain;
  for (std::string_view part : parts) plain.append("/").append(part);
  return plain;
}

}  // namespace

bool HoldProductForDepfile(std::string_view depfile_name, std::string_view product) {
  if (OsSameName(PlainPath(depfile_name), PlainPath(product))) return false;
  DosHoldProduct(product);
  return true;
}

void WriteDepfile(const char* program, std::string_view depfile_name, std::string_view product) {
  std::string target(product);
  for (char& c : target)
    if (c == '\\') c = '/';
  std::string product_path = DosPath(product);
  std::vector<std::string> prerequisites;
  for (const std::string& name : DosFilesRead())
    if (!OsSameName(name, product_path)) prerequisites.push_back(name);
  if (const std::string* name = UnwritableName(target, prerequisites))
    RefuseName(program, depfile_name, *name);
  std::string text = FormatDepfile(target, prerequisites);
  DosFile file;
  DosCreate(depfile_name, &file);
  DosWrite(&file, text.data(), text.size());
  DosClose(&file);
  DosReplaceHeld();
}
