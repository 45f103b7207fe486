// Dependency files for make and ninja: the product as target, every file the run read as
// a prerequisite, and an empty rule per prerequisite so that a deleted file stops nothing.
#ifndef COMMON_DEPFILE_H_
#define COMMON_DEPFILE_H_

#include <string>
#include <string_view>
#include <vector>

// name as make reads it back: a blank, tab or "#" escaped with "\", "$" doubled, and the
// backslashes in front of any of these doubled; any other "\" make and ninja read as itself.
std::string MakeEscaped(std::string_view name);

// The rule "TARGET: PREREQ..." and then "PREREQ:" for each prerequisite, one per line
// (LF), every name escaped.
std::string FormatDepfile(std::string_view target, const std::vector<std::string>& prerequisites);

// Writes depfile_name (a product like the others) for the product named as the program
// was told it, "\" written as "/"; its prerequisites are DosFilesRead() less the product
// itself (a run that read its own old product: no rule can depend on its own target).
// A failure is the run-time error stop. REQUIRES: the product has been written and closed.
void WriteDepfile(std::string_view depfile_name, std::string_view product);

#endif  // COMMON_DEPFILE_H_
