/* What the shared library exports: the declarations of the public headers
   and nothing else.  The library is compiled with hidden visibility; each
   public header encloses its declarations in REAL_EXPORT_BEGIN and
   REAL_EXPORT_END, which give them default visibility.  A compiler without
   the visibility pragma exports as it always does.  Valid C and C++. */
#ifndef REAL_EXPORT_H
#define REAL_EXPORT_H

#if defined(__GNUC__)
#define REAL_EXPORT_BEGIN _Pragma("GCC visibility push(default)")
#define REAL_EXPORT_END _Pragma("GCC visibility pop")
#else
#define REAL_EXPORT_BEGIN
#define REAL_EXPORT_END
#endif

#endif
