#include "host/options.h"

// The defaults of a compiler without floating-point options: NaNs and
// infinities honoured, signed zeros honoured, no signalling NaNs, the default
// rounding mode; images with the most significant word first.
real_options global_options = {MASK_WORD_ORDER, 0, 0, 1, 0, 0};
