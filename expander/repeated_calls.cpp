// The repeated-call listing and its trace in temp.txt.
#include "expander/repeated_calls.h"

void ListRepeatedCalls(LineList*, LineList*) {}
