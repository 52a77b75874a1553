// What the replacement host's fancy_abort throws.
#ifndef REAL_TEST_HOST_ERROR_H
#define REAL_TEST_HOST_ERROR_H

struct host_error {
  const char *file;
  int line;
  const char *function;
};

#endif
