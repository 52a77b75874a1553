/*
 * Reads the mode stored in a node, which must be non-null.
 */
#include "host/tree.h"

machine_mode element_mode(const_tree t) { return t->mode; }
