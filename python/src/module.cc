// The Python extension _real: the formats, values and contexts of the
// context API (real/api.h, real/math.h) for the package real
// (python/real/__init__.py), which gives them their Python shape.
//
// Values carry their format.  Every operation rounds once to its result
// format in the context's direction and returns the flags it raised beside
// the value; the context's own flags collect them as the C++ context does.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "real/api.h"
#include "real/blocks.h"
#include "real/bulk.h"
#include "real/math.h"
#include "real/value.h"

namespace py = pybind11;

namespace {

// Exposes the context API to Python through thin handles that pair a value with a pointer to its
// format. Scalar operations are looked up by name where needed and run with the context's flags
// cleared, so that each call returns its own flags and the context still accumulates them. Images
// cross the boundary as 32-bit words, most significant first, and are converted to and from the
// library's buffers of long. The array functions take raw pointers from Python buffers while
// holding the interpreter's lock, then release it for the conversion itself.
struct format_handle {
  const real_format *fmt;
};

// The format pointer is borrowed, never freed here. Image_words, shortest, c_hex and fields
// express the record in that format, while exact, exact_prefix and parts read the record alone.
struct value_handle {
  real::value v;
  const real_format *fmt;
};

using result = std::tuple<value_handle, real::status>;

// A failed lookup becomes a Python KeyError, so a handle built from the result never holds a null
// format.
const real_format *required_format(const std::string &name) {
  const real_format *fmt = real::format_by_name(name.c_str());
  if (fmt == nullptr)
    throw py::key_error("unknown format: " + name);
  return fmt;
}

// Runs OP in CTX and returns its value in FMT with the flags it raised
// alone; CTX keeps every flag raised so far.
template <class Op>
result flagged(real::context &ctx, const real_format *fmt, Op op) {
  // Flags are sticky, so they are cleared first: with inexact already set, an exact operation
  // would otherwise seem to have raised it. The saved flags are put back after the new ones are
  // read, which leaves the context with both sets. OP must work in this same CTX, since its flags
  // are read from there.
  const real::status before = ctx.flags();
  ctx.clear();
  real::value v = op();
  const real::status raised = ctx.flags();
  ctx.raise(before);
  return {value_handle{v, fmt}, raised};
}

// The image of V in its format as one number, most significant word first.
std::vector<uint32_t> image_words(const value_handle &x) {
  // Encoding takes two steps: the record goes into the library's own buffer of long, and that
  // buffer is then rewritten as a number. The vector is sized by the format, as the buffer has
  // room for the largest image and can be longer.
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &x.v.record(), x.fmt);
  std::vector<uint32_t> words(real_format_image_words(x.fmt));
  real_image_to_number(x.fmt, buf, words.data());
  return words;
}

value_handle from_image_words(const format_handle &f,
                              const std::vector<uint32_t> &words) {
  // The conversion below receives only a pointer and no length, so the count has to match the
  // format exactly before words.data() is read.
  if (static_cast<int>(words.size()) != real_format_image_words(f.fmt))
    throw py::value_error("wrong number of image words for " +
                          std::string(f.fmt->name));
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_image_from_number(f.fmt, words.data(), buf);
  // The words come from Python and can hold any bits. For real_internal_format the image is tested
  // before it is decoded, so that a malformed one raises ValueError instead of becoming a record.
  if (f.fmt == &real_internal_format &&
      !real_internal_image_is_well_formed(buf))
    throw py::value_error("not a well-formed real_internal image");
  return {real::from_image(f.fmt, buf), f.fmt};
}

// A text printer's whole output, sized by a first call.
template <class Print>
std::string printed(Print print) {
  // The first call only measures: PRINT returns the length without the terminating null. For a
  // text of 3 characters the string gets 4, the second call fills it, and resize drops the
  // terminator. PRINT therefore runs twice and must produce the same text both times.
  const size_t n = print(nullptr, 0);
  std::string s(n + 1, '\0');
  print(&s[0], s.size());
  s.resize(n);
  return s;
}

std::string shortest(const value_handle &x, bool positional) {
  return printed([&](char *s, size_t n) {
    return real_to_shortest_decimal(
        s, n, &x.v.record(), x.fmt,
        positional ? real_text_positional : real_text_scientific);
  });
}

// No format is passed, unlike in shortest: the exact digits depend on the record's value and not
// on which neighbours the format has.
std::string exact(const value_handle &x, bool positional) {
  return printed([&](char *s, size_t n) {
    return real_to_exact_decimal(
        s, n, &x.v.record(),
        positional ? real_text_positional : real_text_scientific);
  });
}

// The first DIGITS significant digits of the exact value, truncated, and
// whether digits were cut.
std::tuple<std::string, bool> exact_prefix(const value_handle &x,
                                           size_t digits) {
  // The printer reports through this variable on the side, and the lambda runs twice inside
  // printed, so it is read only once both calls are over.
  bool cut = false;
  std::string s = printed([&](char *str, size_t n) {
    return real_to_exact_decimal_prefix(str, n, &x.v.record(), digits, &cut);
  });
  return {s, cut};
}

std::string c_hex(const value_handle &x) {
  return printed([&](char *s, size_t n) {
    return real_to_c_hexadecimal(s, n, &x.v.record(), x.fmt);
  });
}

// The class (0 zero, 1 normal, 2 infinity, 3 NaN), the sign, whether the
// record is decimal, the binary exponent and the 160-bit significand of X,
// most significant word first: a normal binary value is
// significand * 2^(exponent - 160).
std::tuple<int, int, bool, int, std::vector<uint32_t>> parts(
    const value_handle &x) {
  // The record stores its significand least significant word first, so the loop reverses it. The
  // value 1 is 0.1 (binary) * 2^1 and comes out with exponent 1 and words {0x80000000, 0, 0, 0,
  // 0}: 2^159 * 2^(1 - 160) = 1.
  const real_value &r = x.v.record();
  std::vector<uint32_t> sig(SIG_WORD_COUNT);
  for (int i = 0; i < SIG_WORD_COUNT; i++)
    sig[i] = r.sig[SIG_WORD_COUNT - 1 - i];
  return {static_cast<int>(r.cl), static_cast<int>(r.sign), r.decimal != 0,
          exponent_of(&r), sig};
}

std::vector<std::tuple<std::string, int, int>> fields(const value_handle &x) {
  // The fields are worked out from the encoded image and not from the record, so the value is
  // encoded first. Only the first n entries of f are copied, in the order real_image_fields wrote
  // them.
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_to_target_fmt(buf, &x.v.record(), x.fmt);
  real_image_field f[REAL_MAX_IMAGE_FIELDS];
  const int n = real_image_fields(x.fmt, buf, f);
  std::vector<std::tuple<std::string, int, int>> out;
  for (int i = 0; i < n; i++)
    out.emplace_back(f[i].name, f[i].hi, f[i].lo);
  return out;
}

// The binary operations by name.
using binary_op = real::value (*)(real::context &, const real_format *,
                                  const real::value &, const real::value &);
// A linear search over a fixed table. The strings are what Python passes to the module's binary
// function, so renaming one changes that interface. An operation with the same signature needs
// just a new row here, and an unknown name raises ValueError.
binary_op binary_by_name(const std::string &name) {
  static const std::pair<const char *, binary_op> ops[] = {
      {"add", real::add},
      {"subtract", real::subtract},
      {"multiply", real::multiply},
      {"divide", real::divide},
      {"remainder", real::remainder},
      {"fmod", real::fmod},
      {"minimum", real::minimum},
      {"maximum", real::maximum},
      {"minimum_number", real::minimum_number},
      {"maximum_number", real::maximum_number},
      {"nextafter", real::nextafter},
  };
  for (const auto &op : ops)
    if (name == op.first)
      return op.second;
  throw py::value_error("unknown operation: " + name);
}

using unary_op = real::value (*)(real::context &, const real_format *,
                                 const real::value &);
// The counterpart of binary_by_name for operations on one operand. Convert is among them: it
// changes a value's format by rounding it to the result format.
unary_op unary_by_name(const std::string &name) {
  static const std::pair<const char *, unary_op> ops[] = {
      {"convert", real::convert},
      {"sqrt", real::sqrt},
      {"nextup", real::nextup},
      {"nextdown", real::nextdown},
      {"logb", real::logb},
      {"round_to_integral", real::round_to_integral},
      {"round_to_integral_exact", real::round_to_integral_exact},
  };
  for (const auto &op : ops)
    if (name == op.first)
      return op.second;
  throw py::value_error("unknown operation: " + name);
}

// An extreme of FMT (a constant of the format: no flags).
value_handle extreme(const format_handle &f, const std::string &which) {
  // The record is filled by the branch that matches, and an unknown name throws before it is read.
  real_value r;
  if (which == "max")
    real_max_finite(&r, 0, f.fmt);
  else if (which == "min_normal")
    real_min_normal(&r, f.fmt);
  else if (which == "min_subnormal") {
    // A format without subnormals makes real_min_subnormal return false; its smallest normal
    // number is then given instead, so the request still yields a value.
    if (!real_min_subnormal(&r, f.fmt))
      real_min_normal(&r, f.fmt);
  } else if (which == "eps")
    real_epsilon(&r, f.fmt);
  else
    throw py::value_error("unknown extreme: " + which);
  return {real::value(r), f.fmt};
}

// Only the return value counts; the record is a scratch target. This is the same test that extreme
// uses for its fallback.
bool has_subnormals(const format_handle &f) {
  real_value r;
  return real_min_subnormal(&r, f.fmt);
}

// Arrays: one value at a time through the context API, outside the GIL.
// Images are numbers most significant word first: one element a value when
// the image has at most 64 bits, else WORDS 32-bit elements a value.
struct image_array {
  int words;  // 32-bit words of each image
  bool wide;  // more than 64 bits: WORDS uint32 elements a value
};

// The two members answer different questions: a 64-bit image has two words but is not wide,
// because it still fits one 64-bit element.
image_array image_shape(const real_format *fmt) {
  const int words = real_format_image_words(fmt);
  return {words, real_format_image_bits(fmt) > 64};
}

// X's image in CTX's direction as one number into OUT (WORDS of them, most
// significant first).
void store_image(real::context &ctx, const real_format *fmt,
                 const real::value &x, uint32_t *out) {
  // This is where rounding happens for array input: to_image encodes X in CTX's direction and
  // records the flags there.
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real::to_image(ctx, fmt, x, buf);
  real_image_to_number(fmt, buf, out);
}

// The reverse of store_image. It takes no context, because decoding an image into a value involves
// no rounding direction.
real::value load_image(const real_format *fmt, const uint32_t *in) {
  long buf[REAL_MAX_IMAGE_WORDS] = {};
  real_image_from_number(fmt, in, buf);
  return real::from_image(fmt, buf);
}

real::value double_value(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const uint32_t words[2] = {static_cast<uint32_t>(bits >> 32),
                             static_cast<uint32_t>(bits)};
  return load_image(&ieee_double_format, words);
}

// Integers rounded to FMT in direction ROUNDING: their images as numbers
// (N x WORDS words) and the flags raised.
std::tuple<std::vector<uint32_t>, real::status> encode_int64s(
    const format_handle &f, int rounding, py::array_t<int64_t> in) {
  const py::buffer_info b = in.request();
  const int64_t *x = static_cast<const int64_t *>(b.ptr);
  const size_t n = static_cast<size_t>(b.size);
  const image_array shape = image_shape(f.fmt);
  // One flat vector for all images: element i starts at i * shape.words. It is allocated before
  // the lock is released, and the loop only writes into it.
  std::vector<uint32_t> out(n * shape.words);
  real::context ctx;
  ctx.set_rounding(static_cast<real::rounding>(rounding));
  {
    // The loop touches plain C++ memory and the array's data pointer, no Python objects, so other
    // Python threads can run meanwhile. The inner scope takes the lock back before the function
    // returns.
    py::gil_scoped_release release;
    // Each integer first becomes a value in real_internal_format. Its 160-bit significand holds
    // any 64-bit integer exactly, so the only rounding is the one in store_image. The separate
    // context keeps this first step apart from the flags that are returned.
    real::context exact;
    for (size_t i = 0; i < n; i++)
      store_image(ctx, f.fmt,
                  real::from_int64(exact, &real_internal_format, x[i]),
                  &out[i * shape.words]);
  }
  return {out, ctx.flags()};
}

// N elements of SRC at IN (a contiguous buffer of image_element_bytes (SRC)
// each) converted to DST into the buffer OUT, by the bulk conversion,
// outside the interpreter's lock.  Returns the flags and the first index of
// each flag (-1 for none).
//
// SATURATION is a real::saturation; under a stochastic ROUNDING element I
// draws RANDOM_COUNT bits from SEED and I (real::stochastic_draw).
std::tuple<real::status, std::vector<long long>> bulk_convert(
    const format_handle &src, const format_handle &dst, int rounding,
    int saturation, uint64_t seed, unsigned random_count, py::buffer in,
    py::buffer out, size_t n, unsigned threads) {
  // The output is requested as writable, so a read-only buffer is refused by an exception before
  // any work starts.
  const py::buffer_info b = in.request();
  const py::buffer_info o = out.request(true);
  // Sizes are compared in bytes, so the buffers' item type does not matter: ten elements of 2
  // bytes need 20 bytes, whether given as 20 bytes or as ten 16-bit items.
  if (static_cast<size_t>(b.size * b.itemsize) <
          n * real::image_element_bytes(src.fmt) ||
      static_cast<size_t>(o.size * o.itemsize) <
          n * real::image_element_bytes(dst.fmt))
    throw py::value_error("buffer too small");
  // The integers from Python are tested before they are cast to enumerations. The bounds match
  // those of the Context property setters and must grow with them.
  if (rounding < 0 || rounding > 8 || saturation < 0 || saturation > 2)
    throw py::value_error("rounding or saturation out of range");
  const auto mode = static_cast<real::rounding>(rounding);
  const bool stochastic = mode == real::rounding::stochastic_a ||
                          mode == real::rounding::stochastic_b ||
                          mode == real::rounding::stochastic_c;
  // RANDOM_COUNT is checked only for the three stochastic modes; under the other directions both
  // it and SEED are ignored.
  if (stochastic && (random_count < 1 || random_count > 32))
    throw py::value_error("random_bits is 1 to 32");
  // The conversion runs in a context of its own, so a Python Context is not changed. The caller
  // gets the flags from the returned report.
  real::context ctx;
  ctx.set_rounding(mode);
  ctx.set_saturation(static_cast<real::saturation>(saturation));
  // A new context has to be told the word order, so it follows the library's global image layout.
  ctx.set_word_order(real_global_image_layout().msw_first
                         ? real::word_order::most_significant_first
                         : real::word_order::least_significant_first);
  real::bulk_report report;
  {
    // The buffer views b and o live until the function returns and keep the pointers valid while
    // the lock is released. The inner scope ends first, so the views are released with the lock
    // held again.
    py::gil_scoped_release release;
    if (stochastic)
      real::convert_images_stochastic(ctx, src.fmt, b.ptr, dst.fmt, o.ptr, n,
                                      seed, random_count, threads, &report);
    else
      real::convert_images_parallel(ctx, src.fmt, b.ptr, dst.fmt, o.ptr, n,
                                    threads, &report);
  }
  std::vector<long long> first;
  // The library marks a flag that was never raised with the sentinel bulk_none, which is turned
  // into -1 here. The order of the entries is that of report.first.
  for (size_t f : report.first)
    first.push_back(f == real::bulk_none ? -1 : static_cast<long long>(f));
  return {report.flags, first};
}

// The block format NAME ("mxfp8_e4m3", "nvfp4"...) with K elements a block
// (0: its own).
real::block_format required_block_format(const std::string &name, int k) {
  const real::block_format *fmt = real::block_format_by_name(name.c_str());
  if (fmt == nullptr)
    throw py::key_error("unknown block format: " + name);
  if (k == 0)
    return *fmt;
  // The looked-up format stays unchanged: with_block_size gives a resized copy, which is validated
  // because k can be any integer from Python.
  const real::block_format sized = real::with_block_size(*fmt, k);
  if (!real::block_format_is_valid(sized))
    throw py::value_error("block size out of range");
  return sized;
}

// N values of SRC at IN into blocks: one scale byte a block into SCALES,
// one element byte into ELEMENTS; the flags raised.
real::status encode_blocks(const std::string &name, int k,
                           const format_handle &src, int rounding,
                           py::buffer in, py::buffer scales,
                           py::buffer elements, size_t n,
                           uint32_t tensor_scale) {
  const real::block_format fmt = required_block_format(name, k);
  const py::buffer_info b = in.request(), sc = scales.request(true),
                        el = elements.request(true);
  // Rounds up, so that a last, partly filled block still gets its scale byte: 33 values with k =
  // 32 need 2 scales, 32 values need 1, and no values need none.
  const size_t blocks = (n + fmt.k - 1) / fmt.k;
  // The input is measured in bytes, since its element size depends on the format. Scales and
  // elements are counted in items, one for each block and one for each value.
  if (static_cast<size_t>(b.size * b.itemsize) <
          n * real::image_element_bytes(src.fmt) ||
      static_cast<size_t>(sc.size) < blocks || static_cast<size_t>(el.size) < n)
    throw py::value_error("buffer too small");
  real::context ctx;
  ctx.set_rounding(static_cast<real::rounding>(rounding));
  // Declared last so that it is destroyed first: the lock is held again before the buffer views b,
  // sc and el are released, which needs it. The return expression is evaluated while the lock is
  // still free.
  py::gil_scoped_release release;
  return real::encode_blocks(ctx, fmt, src.fmt, b.ptr, n,
                             static_cast<uint8_t *>(sc.ptr),
                             static_cast<uint8_t *>(el.ptr), tensor_scale);
}

// N elements in blocks decoded into images of DST at OUT.
real::status decode_blocks(const std::string &name, int k, py::buffer scales,
                           py::buffer elements, size_t n,
                           const format_handle &dst, int rounding,
                           py::buffer out, uint32_t tensor_scale) {
  // The scale and element bytes do not describe themselves, so the caller must pass the name, k
  // and tensor scale that were used for encoding.
  const real::block_format fmt = required_block_format(name, k);
  const py::buffer_info sc = scales.request(), el = elements.request(),
                        o = out.request(true);
  // The scale count is rounded up as in encode_blocks; here the output is the buffer measured in
  // bytes, because DST decides its element size.
  if (static_cast<size_t>(sc.size) < (n + fmt.k - 1) / fmt.k ||
      static_cast<size_t>(el.size) < n ||
      static_cast<size_t>(o.size * o.itemsize) <
          n * real::image_element_bytes(dst.fmt))
    throw py::value_error("buffer too small");
  real::context ctx;
  ctx.set_rounding(static_cast<real::rounding>(rounding));
  // As in encode_blocks, this comes after the buffer views so that the lock is back before they
  // are released.
  py::gil_scoped_release release;
  return real::decode_blocks(ctx, fmt, static_cast<const uint8_t *>(sc.ptr),
                             static_cast<const uint8_t *>(el.ptr), n, dst.fmt,
                             o.ptr, tensor_scale);
}

}  // namespace

// The name _real must match the extension's file name, because Python's import looks for an
// initialisation function derived from it.
PYBIND11_MODULE(_real, m) {
  m.doc() = "real: exact floating-point formats (the extension module)";

  // No constructor is bound, so Python obtains a Format from format_by_name or from a Value's
  // format property.
  py::class_<format_handle>(m, "Format")
      .def_property_readonly("name",
                             [](const format_handle &f) { return f.fmt->name; })
      .def_property_readonly("radix",
                             [](const format_handle &f) { return f.fmt->b; })
      .def_property_readonly("precision",
                             [](const format_handle &f) { return f.fmt->p; })
      .def_property_readonly("emin",
                             [](const format_handle &f) { return f.fmt->emin; })
      .def_property_readonly("emax",
                             [](const format_handle &f) { return f.fmt->emax; })
      .def_property_readonly(
          "image_bits",
          [](const format_handle &f) { return real_format_image_bits(f.fmt); })
      .def_property_readonly(
          "image_words",
          [](const format_handle &f) { return real_format_image_words(f.fmt); })
      .def_property_readonly(
          "has_infinities",
          [](const format_handle &f) { return f.fmt->has_inf; })
      .def_property_readonly(
          "has_nans", [](const format_handle &f) { return f.fmt->has_nans; })
      .def_property_readonly("has_subnormals", has_subnormals)
      .def_property_readonly(
          "has_signed_zero",
          [](const format_handle &f) { return f.fmt->has_signed_zero; })
      .def_property_readonly(
          "has_sign", [](const format_handle &f) { return f.fmt->has_sign; })
      .def_property_readonly(
          "has_zero", [](const format_handle &f) { return f.fmt->has_zero; })
      .def_property_readonly(
          "rounds_towards_zero",
          [](const format_handle &f) { return f.fmt->round_towards_zero; })
      .def("extreme", extreme)
      .def("__eq__", [](const format_handle &a,
                        const format_handle &b) { return a.fmt == b.fmt; })
      .def("__hash__", [](const format_handle &f) {
        // Equality compares format pointers, so the hash is taken from the same pointer. Two
        // handles from separate lookups of one format then compare equal and find the same
        // dictionary entry.
        return std::hash<const void *>()(f.fmt);
      });

  m.def("catalogue", [] {
    std::vector<std::string> names;
    for (int i = 0; i < real_format_catalogue_size; i++)
      names.emplace_back(real_format_catalogue[i]->name);
    return names;
  });
  m.def("format_by_name", [](const std::string &name) {
    return format_handle{required_format(name)};
  });

  // The C++ context itself is the Python object. Operations take it by reference, so the flags
  // they raise stay visible on it afterwards. Python can read and clear the flags but has no
  // setter for them.
  py::class_<real::context>(m, "Context")
      .def(py::init<>())
      .def_property(
          "rounding",
          [](const real::context &c) { return static_cast<int>(c.rounding()); },
          [](real::context &c, int d) {
            // Directions cross the boundary as plain integers; the range is tested first because
            // the cast itself accepts any integer.
            if (d < 0 || d > 8)
              throw py::value_error("rounding direction out of range");
            c.set_rounding(static_cast<real::rounding>(d));
          })
      .def_property(
          "saturation",
          [](const real::context &c) {
            return static_cast<int>(c.saturation());
          },
          [](real::context &c, int s) {
            if (s < 0 || s > 2)
              throw py::value_error("saturation out of range");
            c.set_saturation(static_cast<real::saturation>(s));
          })
      .def("set_random_bits", &real::context::set_random_bits)
      .def_property(
          "tininess_before_rounding",
          [](const real::context &c) {
            // The setting has two states, so Python sees it as a boolean, with true meaning before
            // rounding.
            return c.tininess() == real::tininess::before_rounding;
          },
          [](real::context &c, bool before) {
            c.set_tininess(before ? real::tininess::before_rounding
                                  : real::tininess::after_rounding);
          })
      .def_property_readonly("flags", &real::context::flags)
      .def("clear", [](real::context &c) { c.clear(); });

  // These are the masks for Context.flags and for the flags returned beside each result, exported
  // so that Python need not repeat their values.
  m.attr("INVALID") = real::status_invalid;
  m.attr("DIVISION_BY_ZERO") = real::status_division_by_zero;
  m.attr("OVERFLOW") = real::status_overflow;
  m.attr("UNDERFLOW") = real::status_underflow;
  m.attr("INEXACT") = real::status_inexact;

  // Like Format, this has no bound constructor, and it has no setters, so a Value does not change
  // once Python holds it. The free functions above become methods because their first parameter is
  // the handle.
  py::class_<value_handle>(m, "Value")
      .def_property_readonly(
          "format", [](const value_handle &x) { return format_handle{x.fmt}; })
      .def("image_words", image_words)
      .def("shortest", shortest)
      .def("exact", exact)
      .def("exact_prefix", exact_prefix)
      .def("c_hex", c_hex)
      .def("parts", parts)
      .def("fields", fields)
      .def_property_readonly("is_nan",
                             [](const value_handle &x) { return x.v.is_nan(); })
      .def_property_readonly(
          "is_signalling",
          [](const value_handle &x) { return x.v.is_signalling(); })
      .def_property_readonly("is_inf",
                             [](const value_handle &x) { return x.v.is_inf(); })
      .def_property_readonly(
          "is_zero", [](const value_handle &x) { return x.v.is_zero(); })
      .def_property_readonly("is_negative", [](const value_handle &x) {
        return x.v.is_negative();
      });

  m.def("from_image", from_image_words);
  m.def("bulk_convert", bulk_convert);
  // Passing k = 0 returns the format's own block size, which a caller needs to work out how many
  // scale bytes to allocate.
  m.def("block_size", [](const std::string &name, int k) {
    return required_block_format(name, k).k;
  });
  m.def("encode_blocks", encode_blocks);
  m.def("decode_blocks", decode_blocks);
  m.def("element_bytes", [](const format_handle &f) {
    return real::image_element_bytes(f.fmt);
  });
  m.def("encode_int64s", encode_int64s);
  m.def("from_text", [](real::context &ctx, const format_handle &f,
                        const std::string &text) {
    // The parser returns success as a boolean and the value through a pointer, so flagged does not
    // fit and its steps are written out here.
    real::value v;
    real::status raised = 0;
    const real::status before = ctx.flags();
    ctx.clear();
    const bool ok = real::from_text(ctx, f.fmt, text.c_str(), &v);
    raised = ctx.flags();
    ctx.raise(before);
    // The test comes after the flags are restored, so a failed parse does not lose the flags the
    // context held before.
    if (!ok)
      throw py::value_error("not a number: " + text);
    return result{value_handle{v, f.fmt}, raised};
  });
  m.def("from_double", [](real::context &ctx, const format_handle &f,
                          double d) {
    // The double exactly, then one rounding to F.
    uint64_t bits;
    // Copying the bytes reads the double's bits without breaking aliasing rules. For 1.0 the bits
    // are 0x3ff0000000000000, giving the words 0x3ff00000 and 0.
    std::memcpy(&bits, &d, sizeof bits);
    const uint32_t words[2] = {static_cast<uint32_t>(bits >> 32),
                               static_cast<uint32_t>(bits)};
    long buf[REAL_MAX_IMAGE_WORDS] = {};
    real_image_from_number(&ieee_double_format, words, buf);
    const real::value x = real::from_image(&ieee_double_format, buf);
    // The decoding above takes no context, so the flags returned belong to this one conversion.
    return flagged(ctx, f.fmt, [&] { return real::convert(ctx, f.fmt, x); });
  });
  m.def("unary", [](real::context &ctx, const format_handle &f,
                    const std::string &op, const value_handle &x) {
    // The name is resolved before flagged clears anything, so an unknown operation raises
    // ValueError and leaves the context as it was.
    const unary_op fn = unary_by_name(op);
    return flagged(ctx, f.fmt, [&] { return fn(ctx, f.fmt, x.v); });
  });
  m.def("binary",
        [](real::context &ctx, const format_handle &f, const std::string &op,
           const value_handle &a, const value_handle &b) {
          const binary_op fn = binary_by_name(op);
          // Only the result format is passed on. The operands enter as their records, so they may
          // come from different formats, both of them unlike f.
          return flagged(ctx, f.fmt, [&] { return fn(ctx, f.fmt, a.v, b.v); });
        });
  m.def("fma",
        [](real::context &ctx, const format_handle &f, const value_handle &a,
           const value_handle &b, const value_handle &c) {
          // One rounding at the end keeps what a separate multiply and add would lose. With 3
          // significant bits, 1.25 * 1.25 - 1.5 is 0.0625, but rounding the product 1.5625 to 1.5
          // first would give 0.
          return flagged(ctx, f.fmt,
                         [&] { return real::fma(ctx, f.fmt, a.v, b.v, c.v); });
        });
  m.def("scalbn", [](real::context &ctx, const format_handle &f,
                     const value_handle &x, long n) {
    return flagged(ctx, f.fmt,
                   [&] { return real::scalbn(ctx, f.fmt, x.v, n); });
  });
  m.def("math_functions", [] {
    std::vector<std::tuple<std::string, int>> out;
    // The cast relies on the enumeration running from 0 to math_function_count - 1 without gaps.
    // The list gives Python each function's name and arity.
    for (int i = 0; i < real::math_function_count; i++) {
      const auto fn = static_cast<real::math_function>(i);
      out.emplace_back(real::math_function_name(fn),
                       static_cast<int>(real::math_function_arity(fn)));
    }
    return out;
  });
  m.def("math", [](real::context &ctx, const format_handle &f,
                   const std::string &name, const value_handle &x,
                   const value_handle &y, long long n) {
    // Set only by a successful lookup, so the failure case throws before it is used. Each call
    // supplies x, y and n whatever the function's arity, and evaluate receives all three.
    real::math_function fn;
    if (!real::math_function_by_name(name.c_str(), &fn))
      throw py::value_error("unknown function: " + name);
    return flagged(ctx, f.fmt,
                   [&] { return real::evaluate(ctx, f.fmt, fn, x.v, y.v, n); });
  });
  m.def("compare", [](real::context &ctx, const value_handle &a,
                      const value_handle &b, bool signalling) {
    // The same save, clear and restore sequence as in flagged, written out because a comparison
    // yields a relation and not a value with a format. The relation goes to Python as an integer.
    const real::status before = ctx.flags();
    ctx.clear();
    const real::relation rel = signalling
                                   ? real::compare_signalling(ctx, a.v, b.v)
                                   : real::compare_quiet(ctx, a.v, b.v);
    const real::status raised = ctx.flags();
    ctx.raise(before);
    return std::tuple<int, real::status>{static_cast<int>(rel), raised};
  });
}
