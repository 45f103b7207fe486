// The repeated-call listing: the call names of the loaded source, thinned out, left in
// "temp.txt" in the current directory. Nothing else in the run depends on it.
#ifndef EXPANDER_REPEATED_CALLS_H_
#define EXPANDER_REPEATED_CALLS_H_

#include "expander/line_list.h"

// Fills result from the calls of source and leaves temp.txt as the listing leaves it.
void ListRepeatedCalls(LineList* source, LineList* result);
// The listing of call names already collected: result becomes what ListRepeatedCalls
// leaves of them. names is not changed, unless it is result itself.
void ThinOutRepeatedCalls(LineList* names, LineList* result);

#endif  // EXPANDER_REPEATED_CALLS_H_
