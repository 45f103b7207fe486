// The repeated-call listing: the call names of the loaded source, thinned out, left in
// "temp.txt" in the current directory. Nothing else in the run depends on it.
#ifndef EXPANDER_REPEATED_CALLS_H_
#define EXPANDER_REPEATED_CALLS_H_

#include <string_view>

#include "expander/line_list.h"

// The listing of the call names of a text: result becomes the names the listing keeps,
// and the file listing_file (none when empty) what it leaves there. names is not changed,
// unless it is result itself.
void ThinOutRepeatedCalls(LineList* names, LineList* result, std::string_view listing_file);

#endif  // EXPANDER_REPEATED_CALLS_H_
