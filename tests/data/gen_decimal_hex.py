#!/usr/bin/env python3
"""Writes decimal_hex.txt: hexadecimal texts (boundaries and random, seed
19008) and their exact values correctly rounded (ties to even) to decimal32,
decimal64 and decimal128 by Python's fractions and decimal modules.  One
line per case:  HEX D32 D64 D128
Run from this directory: python3 gen_decimal_hex.py"""
import random
import sys
from decimal import Context, Decimal, ROUND_HALF_EVEN
from fractions import Fraction

FORMATS = [(7, 96), (16, 384), (34, 6144)]


def value(text):
    sign = -1 if text.startswith("-") else 1
    body = text.lstrip("+-")[2:].lower()
    mant, _, exp = body.partition("p")
    whole, _, frac = mant.partition(".")
    m = int((whole + frac) or "0", 16)
    e = int(exp or "0") - 4 * len(frac)
    return sign * Fraction(m) * Fraction(2) ** e


def rounded(x, p, emax):
    ctx = Context(prec=p, Emax=emax, Emin=1 - emax, clamp=1,
                  rounding=ROUND_HALF_EVEN, traps=[])
    if x == 0:
        return "0"  # the sign is the text's
    return str(ctx.divide(Decimal(x.numerator), Decimal(x.denominator)))


def main():
    sys.set_int_max_str_digits(0)
    rng = random.Random(19008)
    texts = ["0x1p3", "0x0p0", "-0x0p9", "0x", "0x.8", "0X1P-1", "0xA.8p+2",
             "-0x1.8p1", "0x1p-1300", "0x1p-20000", "0x1p20000", "-0x1p1300",
             "0x1p-1074", "0x1.fffffffffffffp1023", "0xffffffffffffffffp0",
             # 2^-k has k decimal digits: the ties and near-ties of each
             # width sit in the long ones.
             "0x1p-60", "0x5p-1", "0x2386f26fc10000p0", "0x1p-22000",
             "0x1" + "0" * 40 + "p-160"]
    # Just above and below the decimal64 midpoint 10000000000000005 by
    # 2^-100: decimal128 would hold the midpoint itself, so a value read
    # into decimal128 first and rounded again would tie to even.
    for d in (1, -1):
        texts.append("0x%xp-100" % (10000000000000005 * 2 ** 100 + d))
    for _ in range(600):
        n = rng.randint(1, 40)
        digits = "".join(rng.choice("0123456789abcdef") for _ in range(n))
        point = rng.randint(0, n)
        mant = digits[:point] + ("." + digits[point:] if point < n else "")
        e = rng.choice([rng.randint(-40, 40), rng.randint(-1400, 1400),
                        rng.randint(-20600, 20500)])
        texts.append(("-" if rng.random() < 0.3 else "") + "0x" + mant +
                     "p" + str(e))
    with open("decimal_hex.txt", "w") as f:
        for t in texts:
            x = value(t)
            zero = "-0" if t.startswith("-") else "0"
            f.write(t + " " + " ".join(rounded(x, p, emax) if x else zero
                                       for p, emax in FORMATS) + "\n")


if __name__ == "__main__":
    main()
