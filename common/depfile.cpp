// Dependency files in the form gcc -MD -MP writes them, so that make's include and
// ninja's "deps = gcc" read them alike.
#include "common/depfile.h"

#include "common/dos_file.h"
#include "common/os.h"

namespace {

bool EscapedByBackslash(char c) { return c == ' ' || c == '\t' || c == '#'; }

}  // namespace

std::string MakeEscaped(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 8);
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '\\') {
      size_t run = 1;  // a run of backslashes, doubled only where it would escape
      while (i + run < name.size() && name[i + run] == '\\') ++run;
      bool before_escape = i + run < name.size() && EscapedByBackslash(name[i + run]);
      out.append(before_escape ? 2 * run : run, '\\');
      i += run - 1;
    } else if (c == '$') {
      out += "$$";
    } else {
      if (EscapedByBackslash(c)) out += '\\';
      out += c;
    }
  }
  return out;
}

std::string FormatDepfile(std::string_view target, const std::vector<std::string>& prerequisites) {
  std::vector<std::string> names;
  for (const std::string& name : prerequisites) names.push_back(MakeEscaped(name));
  std::string text = MakeEscaped(target) + ":";
  for (const std::string& name : names) text += " " + name;
  text += "\n";
  for (const std::string& name : names) text += name + ":\n";
  return text;
}

void WriteDepfile(std::string_view depfile_name, std::string_view product) {
  std::string target(product);
  for (char& c : target)
    if (c == '\\') c = '/';
  std::string product_path = DosPath(product);
  std::vector<std::string> prerequisites;
  for (const std::string& name : DosFilesRead())
    if (!OsSameName(name, product_path)) prerequisites.push_back(name);
  std::string text = FormatDepfile(target, prerequisites);
  DosFile file;
  DosCreate(depfile_name, &file);
  DosWrite(&file, text.data(), text.size());
  DosClose(&file);
}
