// Dependency files for make and ninja: the product as target, every file the run read as
// a prerequisite, and an empty rule per prerequisite so that a deleted file stops nothing.
#ifndef COMMON_DEPFILE_H_
#define COMMON_DEPFILE_H_

#include <string>
#include <string_view>
#include <vector>

// Exit code of a run whose dependency file cannot be written because make or ninja could
// not read a name in it (EX_CANTCREAT); the product and the dependency file stay as they
// were.
constexpr int kDepfileNameExitCode = 73;

// The first byte of name that make or ninja cannot read in a dependency file in any
// spelling (a control byte, one of " & ' * ; < = > ? ^ ` |, DEL), or that they read
// differently (a backslash before ":", "#", "$" or the end of the name), or -1 when every one
// can be written.
int UnwritableByte(std::string_view name);

// name as make and ninja read it back: a blank, tab, "#" or ":" escaped with "\", "$"
// doubled, and the backslashes in front of any of these or at the end doubled; any other
// "\" make and ninja read as itself.
std::string MakeEscaped(std::string_view name);

// name as make and ninja read it back where it is a rule's target: as MakeEscaped, with
// "%" escaped like ":" (unescaped, make would take the rule for a pattern rule).
std::string MakeEscapedTarget(std::string_view name);

// The rule "TARGET: PREREQ..." and then "PREREQ:" for each prerequisite, one per line
// (LF), every name escaped (as a target where it is one). REQUIRES: every name can be written (UnwritableByte).
std::string FormatDepfile(std::string_view target, const std::vector<std::string>& prerequisites);

// Makes the product (named as the program will create it) wait, written whole, for its
// dependency file: WriteDepfile puts the dependency file in place first and the product
// after, so a run that fails before or while writing either leaves both as they were.
// False, holding nothing, when depfile_name names the product itself: the product would
// take the dependency file's place, and a run that wrote no dependency file succeed.
bool HoldProductForDepfile(std::string_view depfile_name, std::string_view product);

// Writes depfile_name (a product like the others) for the product named as the program
// was told it, "\" written as "/"; its prerequisites are DosFilesRead() less the product
// itself (a run that read its own old product: no rule can depend on its own target);
// then puts the held product in place. A name make or ninja cannot read ends the run
// (kDepfileNameExitCode) with a line on standard error that program names itself in;
// any other failure is the run-time error stop. REQUIRES: the product has been written
// and closed.
void WriteDepfile(const char* program, std::string_view depfile_name, std::string_view product);

#endif  // COMMON_DEPFILE_H_
