// Tree codes and the tree and RTL handles of the host compiler.
#ifndef REAL_HOST_TREE_H
#define REAL_HOST_TREE_H

#include "host/machmode.h"

enum tree_code {
  ERROR_MARK = 0,
  PLUS_EXPR = 67,
  MINUS_EXPR = 68,
  MULT_EXPR = 69,
  POINTER_PLUS_EXPR = 70,
  TRUNC_DIV_EXPR = 72,
  RDIV_EXPR = 80,
  FIX_TRUNC_EXPR = 82,
  FLOAT_EXPR = 83,
  NEGATE_EXPR = 84,
  MIN_EXPR = 85,
  MAX_EXPR = 86,
  ABS_EXPR = 87,
  LT_EXPR = 102,
  LE_EXPR = 103,
  GT_EXPR = 104,
  GE_EXPR = 105,
  EQ_EXPR = 106,
  NE_EXPR = 107,
  UNORDERED_EXPR = 108,
  ORDERED_EXPR = 109,
  UNLT_EXPR = 110,
  UNLE_EXPR = 111,
  UNGT_EXPR = 112,
  UNGE_EXPR = 113,
  UNEQ_EXPR = 114,
  LTGT_EXPR = 115,
  MAX_TREE_CODES = 116
};

// A tree node: this module needs only the mode of its type's elements.
struct tree_node {
  machine_mode mode;
};

// An RTL expression: the header's 8-bit mode field is all this module reads.
struct rtx_def {
  unsigned int code : 16;
  unsigned int mode : 8;
};

typedef const tree_node *const_tree;
typedef tree_node *tree;
typedef const rtx_def *const_rtx;
typedef rtx_def *rtx;

// The mode of the elements of T's type.
machine_mode element_mode(const_tree t);

inline machine_mode GET_MODE(const_rtx x) {
  return static_cast<machine_mode>(x->mode);
}

#endif
