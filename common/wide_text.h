// Names between the bytes the tool chain works in and the UTF-16 of a system's wide calls:
// UTF-8 both ways, and CP866 for a name that is not valid UTF-8 (one from an old source).
#ifndef COMMON_WIDE_TEXT_H_
#define COMMON_WIDE_TEXT_H_

#include <string>
#include <string_view>

// The UTF-16 of a name: its bytes read as UTF-8 when they are valid UTF-8, else each byte
// read as CP866.
std::u16string WideFromName(std::string_view name);
// The UTF-8 bytes of a system name (a lone surrogate, which no valid name holds, in the
// three-byte form).
std::string NameFromWide(std::u16string_view wide);
// The command tail of a Windows command line: what follows the program's own name (up to
// the next blank or tab, or inside the quotes that open the line), separators included.
std::u16string_view CommandTailOf(std::u16string_view command_line);

#endif  // COMMON_WIDE_TEXT_H_
