// Bulk encoding of arrays into blocks (encode_blocks in real/blocks.h).
//
// From binary32 into an MX format with floating elements the work stays on
// the bits: the block's largest magnitude is the largest image, its
// exponent field gives the shared exponent, and V_i / 2^shared is V_i with
// its exponent field lowered, exact while it stays a normal binary32 value.
// A quotient under binary32's normal range lies far below half the least
// subnormal of every element format, so it rounds as the least normal
// binary32 value of its sign rounds (to zero or to the least subnormal,
// inexact and tiny): that value stands in for it.  The scaled images then go
// through the bulk conversion's integer path, and an element past the
// largest normal saturates.  Blocks with NaNs or infinities, and blocks
// with a subnormal value whose quotient could be normal, take the general
// path of one block.
#include <algorithm>
#include <vector>

#include "real/blocks.h"
#include "real/src/blocks/blocks.h"

namespace real {

namespace {

// Reads the images of one block of the general path and encodes it.
void encode_images(context &ctx, const block_format &fmt,
                   const real_format *src, const unsigned char *in, size_t len,
                   uint8_t *scale, uint8_t *elements, uint32_t tensor_scale,
                   size_t base, flag_recorder &flags) {
  const size_t ib = image_element_bytes(src);
  const bool msw_first = ctx.word_order() == word_order::most_significant_first;
  std::vector<value> v(len);
  for (size_t i = 0; i < len; i++) {
    uint32_t words[REAL_MAX_IMAGE_WORDS] = {};
    long buf[REAL_MAX_IMAGE_WORDS] = {};
    load_number(src, in + i * ib, words);
    real_image_from_number_in_order(src, words, buf, msw_first);
    v[i] = from_image(ctx, src, buf);
  }
  encode_values(ctx, fmt, v.data(), len, scale, elements, tensor_scale, base,
                flags);
}

bool takes_binary32_path(const block_format &fmt, const real_format *src) {
  return src == &ieee_single_format &&
         fmt.rule == block_scale_rule::shared_exponent &&
         fmt.element != nullptr && fmt.scale == &float8_e8m0fnu_format &&
         fmt.element->signbit_rw == real_format_image_bits(fmt.element) - 1;
}

int floor_log2_bits(uint32_t magnitude) {
  if (magnitude >= 0x00800000)
    return static_cast<int>(magnitude >> 23) - 127;
  return 31 - __builtin_clz(magnitude) - 149;
}

// The union of two reports' first indices into ALL.
void merge(bulk_report &all, const bulk_report &part) {
  for (int bit = 0; bit < 5; bit++)
    all.first[bit] = std::min(all.first[bit], part.first[bit]);
}

status encode_binary32(context &ctx, const block_format &fmt,
                       const uint32_t *in, size_t n, uint8_t *scales,
                       uint8_t *elements, bulk_report &all) {
  const element_info &info = element_info_for(fmt);
  const scale_range range = scale_range_of(fmt.scale);
  const size_t k = static_cast<size_t>(fmt.k);
  const size_t blocks = (n + k - 1) / k;
  const size_t batch = std::max<size_t>(1, 1024 / k);
  const prepared_conversion conversion(ctx, &ieee_single_format, fmt.element,
                                       n);
  const int bias = range.most;  // E8M0: the image of 2^e is e + 127
  const uint8_t sign_bit = static_cast<uint8_t>(1u << (info.bits - 1));
  std::vector<uint32_t> scaled(batch * k);
  std::vector<unsigned char> general(batch);
  status raised = 0;
  for (size_t b0 = 0; b0 < blocks; b0 += batch) {
    const size_t nb = std::min(batch, blocks - b0);
    const size_t e0 = b0 * k, elen = std::min(nb * k, n - e0);
    bool any_general = false;
    for (size_t j = 0; j < nb; j++) {
      const size_t lo = e0 + j * k, len = std::min(k, n - lo);
      const uint32_t *x = in + lo;
      uint32_t *y = &scaled[j * k];
      uint32_t amax = 0;
      bool subnormal = false;
      for (size_t i = 0; i < len; i++) {
        const uint32_t a = x[i] & 0x7fffffffu;
        amax = std::max(amax, a);
        subnormal |= a - 1 < 0x007fffffu;
      }
      const int top =
          amax == 0 ? range.least + info.emax : floor_log2_bits(amax);
      const int shared =
          std::min(std::max(top - info.emax, range.least), range.most);
      general[j] = amax >= 0x7f800000u || (subnormal && shared < 0);
      if (general[j]) {
        any_general = true;
        std::fill(y, y + len, 0u);
        continue;
      }
      scales[b0 + j] = static_cast<uint8_t>(shared + bias);
      const uint32_t shift = static_cast<uint32_t>(shared) << 23;
      for (size_t i = 0; i < len; i++) {
        const uint32_t v = x[i], a = v & 0x7fffffffu;
        const int biased = static_cast<int>(a >> 23) - shared;
        y[i] = a == 0       ? v
               : biased > 0 ? v - shift
                            : (v & 0x80000000u) | 0x00800000u;
      }
    }
    bulk_report part;
    flag_recorder flags(&part);
    conversion.run(ctx, reinterpret_cast<const unsigned char *>(scaled.data()),
                   elements + e0, elen, e0, flags);
    if (flags.flags() & status_overflow)
      for (size_t i = 0; i < elen; i++) {
        const uint8_t image = elements[e0 + i];
        if ((image & ~sign_bit) > info.largest_image)
          elements[e0 + i] =
              static_cast<uint8_t>((image & sign_bit) | info.largest_image);
      }
    raised |= flags.flags();
    merge(all, part);
    if (!any_general)
      continue;
    bulk_report special;
    flag_recorder special_flags(&special);
    for (size_t j = 0; j < nb; j++) {
      if (!general[j])
        continue;
      const size_t lo = e0 + j * k, len = std::min(k, n - lo);
      encode_images(ctx, fmt, &ieee_single_format,
                    reinterpret_cast<const unsigned char *>(in + lo), len,
                    &scales[b0 + j], elements + lo, unit_tensor_scale, lo,
                    special_flags);
    }
    raised |= special_flags.flags();
    merge(all, special);
  }
  return raised;
}

}  // namespace

status encode_blocks(context &ctx, const block_format &fmt,
                     const real_format *src, const void *in, size_t n,
                     uint8_t *scales, uint8_t *elements, uint32_t tensor_scale,
                     bulk_report *report) {
  bulk_report all;
  const auto *from = static_cast<const unsigned char *>(in);
  status raised = 0;
  if (takes_binary32_path(fmt, src)) {
    raised = encode_binary32(ctx, fmt, reinterpret_cast<const uint32_t *>(from),
                             n, scales, elements, all);
  } else {
    flag_recorder flags(&all);
    const size_t k = static_cast<size_t>(fmt.k), ib = image_element_bytes(src);
    const status before = ctx.flags();
    for (size_t lo = 0, b = 0; lo < n; lo += k, b++)
      encode_images(ctx, fmt, src, from + lo * ib, std::min(k, n - lo),
                    &scales[b], elements + lo, tensor_scale, lo, flags);
    raised = flags.flags();
    ctx.raise(before);
  }
  ctx.raise(raised);
  all.flags = raised;
  if (report != nullptr)
    *report = all;
  return raised;
}

}  // namespace real
