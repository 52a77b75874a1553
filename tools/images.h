// Images as the tool reads and shows them: hexadecimal numbers or words,
// and the bit fields of an image.
#ifndef REAL_TOOLS_IMAGES_H
#define REAL_TOOLS_IMAGES_H

#include <string>
#include <vector>

#include "real/real.h"
#include "tools/result.h"

namespace real_tool {

// One bit-field of an image: bits HI to LO of the image as a number.
struct image_field {
  std::string name;
  int hi = 0;
  int lo = 0;
  std::string bits;   // binary, most significant first
  std::string value;  // hexadecimal
};

// The fields of the image BUF of FMT, most significant first.
std::vector<image_field> image_fields_of(const real_format *fmt,
                                         const long *buf);

// The bits of the first field named NAME, or of all the pieces of it when
// EVERY_PIECE; empty when there is none.
std::string field_bits(const std::vector<image_field> &fields,
                       const std::string &name, bool every_piece);

// The binary digits BITS (most significant first) as hexadecimal, without
// leading zeros ("0" for none).
std::string binary_to_hex(const std::string &bits);

// The image BUF of FMT (words in buffer order) as one hexadecimal number
// at the format's width.
std::string image_number_text(const real_format *fmt, const long *buf);

// Reads an image from TOKENS: one token with more than 8 hexadecimal digits
// or with 0x is the whole image as a number, most significant bit first;
// several tokens are 32-bit words in the order of FMT's image buffer.  BUF
// gets real_format_image_words (FMT) words.
result<bool> read_image(const real_format *fmt,
                        const std::vector<std::string> &tokens, long *buf);

}  // namespace real_tool

#endif
