// The DOS directory search: a wildcard mask matched the DOS way against the regular files
// of its directory, gathered in name order so the same files always come out the same.
#ifndef COMMON_DOS_SEARCH_H_
#define COMMON_DOS_SEARCH_H_

#include <string>
#include <string_view>
#include <vector>

// True when the bare file name matches the bare mask, as the DOS search matches them.
// Mask and name are each split at their last "." into a name part and an extension part
// (no "." means an empty extension), and the parts are matched separately:
// - "?" matches one byte, or none once that part of the name has ended (DOS pads names);
// - "*" matches the rest of its part; whatever follows it in that part is ignored;
// - any other byte matches itself with ASCII case folded.
// So "A?.SPR" matches "A.spr" and "AB.spr"; "*.*" matches every name; a mask without "."
// ("*", "READ?E") matches only names without an extension, as on DOS.
bool DosMaskMatches(std::string_view mask, std::string_view name);

// The order of found names: byte by byte with ASCII letters folded to upper case, ties
// broken by the names' own bytes. True when a comes before b.
bool DosNameBefore(std::string_view a, std::string_view b);

// Every regular file (links followed, hidden ones included, directories never, nor a
// product's unfinished new file, DosIsNewProductFile) whose name matches the last part of
// mask, in name order (DosNameBefore). Each result is the mask's
// directory part as typed ("\" and "/" both end it) followed by the found name, so it opens
// the file that matched. The directory is found as a DOS name (DosPath); one that does not
// exist gives no match, as does a mask longer than a DOS name. A directory that cannot be
// listed, or a match whose kind cannot be learned, is the run-time error stop. Open
// the results with DosOpenFound, the directory part (DosMaskDirectory) apart from the found
// name: together they may pass 255 bytes, and on this system a name may hold a "\".
std::vector<std::string> DosFindFiles(std::string_view mask);

// The directory part of mask as typed, up to and with its last "\" or "/"; empty when it
// has none.
std::string_view DosMaskDirectory(std::string_view mask);

#endif  // COMMON_DOS_SEARCH_H_
