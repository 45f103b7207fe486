// brismond: the Quenor macro expander. Turns a macro-assembly source into plain assembly.
#include "common/command_line.h"
#include "common/depfile.h"
#include "common/options.h"
#include "common/program_end.h"
#include "expander/driver.h"

namespace {

// Turns the command line into one expansion run and its exit code. The option table feeds the
// program's description, which StartProgram gets before any option is read. SettingsFromOptions
// then gathers the settings, and main derives the product's name from them, runs the expander
// between Init and Done, and writes a depfile only after a run that returned 0.
const OptionSpec kOptions[] = {
    kDepfileOption,
    {"output", "FILE", "write the expanded text to FILE instead of beside SOURCE\n"},
    {"include-dir", "DIR",
     "an include file not found as named is looked for as DIR/NAME;\n"
     "given again, the folders in the order given\n"},
    {"library-dir", "DIR",
     "a macro library not found beside SOURCE is looked for in DIR,\n"
     "before beside brismond; given again, in the order given\n"},
    {"listing", "FILE", "write the listing of repeated calls to FILE, not temp.txt\n"},
    {"no-listing", nullptr, "write no listing of repeated calls (of this and\n"
                            "--listing, the last one given counts)\n"},
    kLfOption,
    kLineMarkersOption,
    kMessagesOption,
    kTraceOption,
};

const ProgramAbout kAbout = {
    "brismond", "[OPTION]... SOURCE",
    "Expands SOURCE, a Quenor macro-assembly file, into plain assembly written beside it\n"
    "under the same name with the extension \"asm\": include lines (#FILE, looked for in\n"
    "the current directory), data declarations (VALUE:byte, :word, :string) and calls\n"
    "Object.Method(ARGUMENTS), whose definitions come from Object.mac beside SOURCE or\n"
    "else beside brismond. Also writes temp.txt, the listing of repeated calls, in the\n"
    "current directory. Unresolved calls are listed and no output is written (exit code\n"
    "1). Lines end at CR or CR LF (with --lf at a LF alone too); Ctrl-Z ends the\n"
    "text.\n",
    "Brismond 1.03", kOptions};

// The run the command line asks for: the source and the program from the arguments, the
// places of its files from the options.
RunSettings SettingsFromOptions() {
  RunSettings settings = SettingsFromCommandLine();
  settings.output = std::string(OptionValue("output"));
  for (std::string_view dir : OptionValues("include-dir")) settings.includeDirs.emplace_back(dir);
  for (std::string_view dir : OptionValues("library-dir")) settings.libraryDirs.emplace_back(dir);
  // The two options override each other, so only the later one is acted on: "--listing a.txt
  // --no-listing" ends with no listing. When neither name comes back, the listing set by
  // SettingsFromCommandLine stands.
  std::string_view listing = LastOptionOf({"listing", "no-listing"});
  if (listing == "listing") settings.listing = std::string(OptionValue("listing"));
  // An empty name means no listing: ThinOutRepeatedCalls still thins the names but skips the file.
  if (listing == "no-listing") settings.listing.clear();
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  int code = 0;
  // A true return ends the program here, with the exit code left in code.
  if (StartProgram(argc, argv, BreakMode::kNoticedLater, kAbout, &code)) return code;
  RunSettings settings = SettingsFromOptions();
  // Named before the run because the depfile check needs it: main.src gives main.asm unless
  // --output names another file.
  std::string product =
      settings.output.empty() ? ChangeExtension(settings.source, "asm") : settings.output;
  bool depfile = ArgCount() > 0 && !DepfileName().empty();
  // Checked before the expander starts, so a clash of names ends in a usage error with nothing
  // expanded.
  if (depfile && !HoldProductForDepfile(DepfileName(), product))
    return UsageError(kAbout, "--depfile names the product itself");
  ExpanderState run;
  Init(&run, settings);
  code = RunProgram(&run);
  // The run's state is released here; the depfile step below uses only the names held in main.
  Done(&run);
  // Exit code 0 with a source named is a run that wrote its .asm.
  if (code == 0 && depfile) WriteDepfile(kAbout.name, DepfileName(), product);
  return code;
}
