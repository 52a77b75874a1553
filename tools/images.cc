/*
 * Turns the hexadecimal text of an image into the word buffer of a format, and such a buffer back
 * into text or named bit fields. Most paths go through the image as one number, held in 32-bit
 * words with the most significant first, so that bit positions do not depend on the order of the
 * buffer's words. Reading picks between one whole number and separate buffer words by the count
 * and form of the tokens. Bits that the format has no place for make the reading fail instead of
 * being dropped.
 */
#include "tools/images.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "real/src/base/portability.h"

namespace real_tool {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  // The cast matters because isxdigit is undefined for negative values, which a plain char may
  // hold.
  return std::isxdigit(static_cast<unsigned char>(c));
}

// Bit BIT of the image number WORDS (COUNT words, most significant first).
bool number_bit(const uint32_t *words, int count, int bit) {
  // Bit 0 is the lowest bit of the last word. With COUNT 4, bit 37 is bit 5 of words[2].
  return (words[count - 1 - bit / 32] >> (bit % 32)) & 1;
}

}  // namespace

std::string binary_to_hex(const std::string &bits) {
  std::string out;
  // Zeros needed to reach a multiple of four digits: 5 bits need 3. The outer % 4 turns 4 into 0
  // when the length already fits.
  const size_t lead = (4 - bits.size() % 4) % 4;
  const std::string padded = std::string(lead, '0') + bits;
  for (size_t i = 0; i < padded.size(); i += 4) {
    const int v = (padded[i] - '0') << 3 | (padded[i + 1] - '0') << 2 |
                  (padded[i + 2] - '0') << 1 | (padded[i + 3] - '0');
    // Drops only leading zeros: once a digit is written, OUT is no longer empty and later zeros
    // stay, so 00010000 gives 10.
    if (out.empty() && v == 0)
      continue;
    out += "0123456789abcdef"[v];
  }
  return out.empty() ? "0" : out;
}

std::vector<image_field> image_fields_of(const real_format *fmt,
                                         const long *buf) {
  real_image_field raw[REAL_MAX_IMAGE_FIELDS];
  const int n = real_image_fields(fmt, buf, raw);
  uint32_t number[REAL_MAX_IMAGE_WORDS];
  // The hi and lo of a field count bits of the number, not of the buffer, so the buffer is
  // converted before any bit is picked.
  real_image_to_number(fmt, buf, number);
  const int count = real_format_image_words(fmt);
  std::vector<image_field> out;
  for (int i = 0; i < n; i++) {
    image_field f;
    f.name = raw[i].name;
    f.hi = raw[i].hi;
    f.lo = raw[i].lo;
    for (int bit = f.hi; bit >= f.lo; bit--)
      f.bits += number_bit(number, count, bit) ? '1' : '0';
    f.value = binary_to_hex(f.bits);
    out.push_back(f);
  }
  return out;
}

// The bits of the first field named NAME, or of all the pieces of it when
// EVERY_PIECE; empty when there is none.
std::string field_bits(const std::vector<image_field> &fields,
                       const std::string &name, bool every_piece) {
  // Pieces are joined in the order of FIELDS, which is most significant first when they come from
  // image_fields_of.
  std::string bits;
  for (const image_field &f : fields) {
    if (f.name != name)
      continue;
    bits += f.bits;
    if (!every_piece)
      break;
  }
  return bits;
}

std::string image_number_text(const real_format *fmt, const long *buf) {
  uint32_t number[REAL_MAX_IMAGE_WORDS];
  real_image_to_number(fmt, buf, number);
  const int count = real_format_image_words(fmt);
  // Rounded up so that a partial top digit is still shown: 6 bits take 2 digits. Leading zeros are
  // kept, unlike in binary_to_hex.
  const int digits = (real_format_image_bits(fmt) + 3) / 4;
  std::string out;
  for (int d = digits - 1; d >= 0; d--) {
    const int bit = d * 4;
    // A digit starts at a multiple of 4 and so never straddles two 32-bit words; one shift and
    // mask suffice.
    const unsigned v = (number[count - 1 - bit / 32] >> (bit % 32)) & 0xf;
    out += "0123456789abcdef"[v];
  }
  return out;
}

namespace {

// TOKEN without a leading 0x, and whether it had one.
std::string strip_hex_prefix(const std::string &token, bool *prefixed) {
  *prefixed = token.size() >= 2 && token[0] == '0' &&
              (token[1] == 'x' || token[1] == 'X');
  return *prefixed ? token.substr(2) : token;
}

bool all_hex_digits(const std::string &digits) {
  // Without this test the loop would accept an empty string, such as what is left of a bare 0x.
  if (digits.empty())
    return false;
  for (char c : digits)
    if (!is_hex_digit(c))
      return false;
  return true;
}

// C must already have passed is_hex_digit; any other character gives a meaningless value.
int hex_value(char c) {
  return is_digit(c) ? c - '0'
                     : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// DIGITS (hexadecimal, most significant first) as COUNT 32-bit words, most
// significant first; false when the number needs more than BITS bits.
bool number_words(const std::string &digits, int bits, int count,
                  uint32_t *words) {
  for (int i = 0; i < count; i++)
    words[i] = 0;
  int bit = 0;  // bit position of the current digit's lowest bit
  // Walks from the last digit to the first. BIT advances in the loop header so that skipped zero
  // digits still count as four positions.
  for (size_t i = digits.size(); i-- > 0; bit += 4) {
    const int v = hex_value(digits[i]);
    if (v == 0)
      continue;
    // Position of the highest set bit of this digit. For a 6-bit format, 3f has its top bit at 5
    // and passes, while 40 reaches 6 and fails. Zero digits are skipped earlier, so extra leading
    // zeros are harmless and never index outside WORDS.
    const int top = bit + 31 - real_clz32(static_cast<unsigned>(v));
    if (top >= bits)
      return false;
    words[count - 1 - bit / 32] |= static_cast<uint32_t>(v) << (bit % 32);
  }
  return true;
}

}  // namespace

result<bool> read_image(const real_format *fmt,
                        const std::vector<std::string> &tokens, long *buf) {
  const int count = real_format_image_words(fmt);
  const int bits = real_format_image_bits(fmt);
  const std::string name = fmt->name;
  if (tokens.empty())
    return result<bool>::failure("no image given for " + name);
  // Clears the maximum number of words, not just COUNT, so BUF must have room for
  // REAL_MAX_IMAGE_WORDS elements whatever the format.
  for (int i = 0; i < REAL_MAX_IMAGE_WORDS; i++)
    buf[i] = 0;

  bool prefixed = false;
  const std::string first = strip_hex_prefix(tokens[0], &prefixed);
  if (tokens.size() == 1 && !all_hex_digits(first))
    return result<bool>::failure("'" + tokens[0] +
                                 "' is not a hexadecimal image");
  // The length is taken after the prefix is removed. For a format of one word, the word and the
  // whole number are the same thing, so no prefix is needed.
  if (tokens.size() == 1 && (prefixed || first.size() > 8 || count == 1)) {
    if (!all_hex_digits(first))
      return result<bool>::failure("'" + tokens[0] +
                                   "' is not a hexadecimal image");
    uint32_t words[REAL_MAX_IMAGE_WORDS];
    if (!number_words(first, bits, count, words))
      return result<bool>::failure("'" + tokens[0] + "' has bits above the " +
                                   std::to_string(bits) + "-bit image of " +
                                   name);
    real_image_from_number(fmt, words, buf);
    return result<bool>::success(true);
  }
  // A short token without 0x could be the first word or a small whole number, so it is refused
  // rather than guessed at.
  if (tokens.size() == 1)
    return result<bool>::failure(name + " images have " +
                                 std::to_string(count) + " words (" +
                                 std::to_string(bits) +
                                 " bits): give them all, or the whole image "
                                 "as one number with 0x or more than 8 digits");
  if (static_cast<int>(tokens.size()) != count)
    return result<bool>::failure(name + " images have " +
                                 std::to_string(count) + " words, got " +
                                 std::to_string(tokens.size()));

  for (int i = 0; i < count; i++) {
    const std::string w = strip_hex_prefix(tokens[i], &prefixed);
    // At most 8 hexadecimal digits also keeps the std::stoul below from throwing, since the value
    // fits in 32 bits.
    if (!all_hex_digits(w) || w.size() > 8)
      return result<bool>::failure("'" + tokens[i] +
                                   "' is not a 32-bit hexadecimal word");
    buf[i] = static_cast<long>(std::stoul(w, nullptr, 16));
  }
  // Words carrying bits the format does not have are a mistake in the
  // input, not bits to drop: the number of the image must reproduce them.
  uint32_t number[REAL_MAX_IMAGE_WORDS];
  // On a mismatch BUF still holds the words just read, whereas a number that is too wide fails
  // while BUF is all zeros.
  long back[REAL_MAX_IMAGE_WORDS] = {0};
  real_image_to_number(fmt, buf, number);
  real_image_from_number(fmt, number, back);
  for (int i = 0; i < count; i++)
    if (back[i] != buf[i])
      return result<bool>::failure("word " + std::to_string(i + 1) + " ('" +
                                   tokens[i] + "') has bits outside the " +
                                   std::to_string(bits) + "-bit image of " +
                                   name);
  return result<bool>::success(true);
}

}  // namespace real_tool
