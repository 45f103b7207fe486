// The platform layer's process-wide state: one record, zero at start (lists empty, no
// console yet, standard input unread, no file being written).
#include "common/common_state.h"

CommonState common;
