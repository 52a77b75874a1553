// Runs the module, the decimal module and the MPFR glue on the replacement
// host layer of host.cc and checks that each answer follows that host's
// tables, options and error report.  Prints every failed check; exits 1 on
// any.
#include <cstdio>
#include <cstring>

#include "host-error.h"
#include "host/tree.h"
#include "real/real.h"

namespace {

// Raised by check alone; main turns it into the exit status.
int failures = 0;

void check(bool ok, const char *what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    failures++;
  }
}

// The image of VALUE (text) in MODE, as 32-bit words in buffer order.
void image_of(const char *value, machine_mode mode, long *image) {
  real_value r;
  real_from_string3(&r, value, mode);
  real_to_target(image, &r, mode);
}

bool words_are(const long *image, unsigned long w0, unsigned long w1) {
  return static_cast<unsigned long>(image[0]) == w0 &&
         static_cast<unsigned long>(image[1]) == w1;
}

void check_word_order_and_encodings() {
  long image[4];
  real_to_target(image, &dconst1, DFmode);
  check(words_are(image, 0x00000000, 0x3ff00000),
        "the double image of 1.0 follows the host's word order");
  image_of("1", SDmode, image);
  // The binary integer encoding would store the same value as 0x32800001, so this word tells the
  // two decimal encodings apart.
  check(image[0] == 0x22500001, "decimal32 images are DPD");
  image_of("1", DDmode, image);
  check(words_are(image, 0x00000001, 0x22380000),
        "decimal64 images are DPD, least significant word first");
  // 1.5 * 2 is 3.0, whose double is 0x4008000000000000; its low word comes first.
  image_of("0x1.8p1", DFmode, image);
  check(words_are(image, 0x00000000, 0x40080000),
        "hexadecimal text reads through the host's digit values");
  // 125 is 1.953125 * 2^6, so the biased exponent is 133 and the word 0x42fa0000.
  image_of("12.5e1", SFmode, image);
  check(image[0] == 0x42fa0000, "decimal text reads through ISDIGIT");
  // The trailing 1 lies far below half a unit in the last place of a double, so the image must
  // equal that of plain 0.1.
  image_of("0.1000000000000000000000000000000000000000000000000000001", DFmode,
           image);
  check(words_are(image, 0x9999999a, 0x3fb99999),
        "long decimal text reads through the MPFR glue");
  real_to_target(image, dconst_e_ptr(), DFmode);
  check(words_are(image, 0x8b145769, 0x4005bf0a),
        "e comes from MPFR through the glue");
}

void check_mode_semantics() {
  check(HONOR_NANS(DFmode) && HONOR_INFINITIES(DFmode),
        "DFmode honours NaNs and infinities");
  check(HONOR_SNANS(DFmode), "the host's option asks for signalling NaNs");
  check(!HONOR_SIGNED_ZEROS(DFmode), "the host's option drops signed zeros");
  check(HONOR_NANS(SCmode), "a complex mode answers for its inner mode");
  // host.cc gives HFmode no class, so its number counts as MODE_RANDOM, and leaves its format slot
  // null, hence the size of 0 below.
  check(!HONOR_NANS(HFmode), "HFmode is no float mode of this host");
  // element_mode returns V2DFmode for this node, and the host's mode_inner maps that to DFmode.
  const tree_node vector_node = {V2DFmode};
  check(HONOR_NANS(&vector_node), "a tree answers for its element mode");
  rtx_def x = {};
  x.mode = DFmode;
  check(HONOR_NANS(&x), "an rtx answers for its mode field");
  check(significand_size(HFmode) == 0, "HFmode has no format here");
}

void check_integers_and_decimal() {
  real_value r;
  real_from_integer(&r, DFmode, wi::shwi(-5, 64), SIGNED);
  // Starts false, so the check shows that -5 fits in 128 bits without the conversion raising it.
  bool fail = false;
  check(real_to_integer(&r) == -5 &&
            real_to_integer(&r, &fail, 128) == wi::shwi(-5, 128) && !fail,
        "integers go through the wide integers");
  // Parsing in DDmode makes the operands decimal, where the sum is exact; the same sum in binary
  // doubles differs from 0.3 in its last bit.
  real_value a, b, sum, three_tenths;
  real_from_string3(&a, "0.1", DDmode);
  real_from_string3(&b, "0.2", DDmode);
  real_arithmetic(&sum, PLUS_EXPR, &a, &b);
  real_from_string3(&three_tenths, "0.3", DDmode);
  check(real_compare(EQ_EXPR, &sum, &three_tenths), "decimal 0.1 + 0.2 is 0.3");
}

void check_internal_errors_reach_the_host() {
  bool reported = false;
  // The host's fancy_abort throws, which unwinds out of real_convert; if the call returned
  // instead, reported would stay false and the check would fail.
  try {
    real_value r;
    real_convert(&r, HFmode, &dconst1);
  } catch (const host_error &e) {
    reported = e.file && e.line > 0 && e.function && std::strlen(e.file) > 0;
  }
  check(reported, "a mode without a format ends in the host's fancy_abort");
}

}  // namespace

int main() {
  check_word_order_and_encodings();
  check_mode_semantics();
  check_integers_and_decimal();
  check_internal_errors_reach_the_host();
  std::printf("replacement host: %d failed checks\n", failures);
  return failures == 0 ? 0 : 1;
}
