"""Cases for the decimal math functions, from Python's decimal module.

Usage: gen_dfp_math_cases.py SEED COUNT WIDTH

Writes lines FUNCTION DIRECTION X N RESULT FLAGS:
- COUNT each of exp, ln and log10 of random finite operands, rounded to
  nearest with ties to even (the direction in which Python's decimal
  rounds these correctly): magnitudes spread over the whole range, operands
  near 1, and exp's operands near the ends where it overflows and
  underflows into the subnormals;
- COUNT pown cases in each of the five directions: a random operand to a
  random integer power, the exact power from fractions rounded once by a
  correctly rounded division (of its numerator by its denominator), with
  powers near both ends of the range among them.
N is pown's integer (0 otherwise), RESULT is SIGN:COEFFICIENT:EXPONENT,
inf:SIGN or nan, and FLAGS the IEEE flags as a bit mask (1 invalid, 2
division by zero, 4 overflow, 8 underflow, 16 inexact).  Each context is
built by hand for the width: precision, Emin, Emax, clamp=1, no traps.
"""
import decimal
import math
import random
import sys
from fractions import Fraction

from decimal_contexts import DIRECTIONS, WIDTHS, flags_of



def context(width, rounding):
    p, emin, emax = WIDTHS[width]
    return decimal.Context(prec=p, Emin=emin, Emax=emax, clamp=1,
                           rounding=rounding, traps=[])


def text(d):
    if d.is_nan():
        return "nan"
    if d.is_infinite():
        return "inf:%d" % d.is_signed()
    sign, digits, exp = d.as_tuple()
    return "%d:%s:%d" % (sign, int("".join(map(str, digits))), exp)


def operand(rng, p, low, high, sign=None):
    """A p-digit (or shorter) decimal with its exponent in [low, high]."""
    digits = rng.choice([1, 2, p // 2, p, p, p])
    coefficient = rng.randrange(10 ** (digits - 1), 10 ** digits)
    if sign is None:
        sign = rng.randrange(2)
    return decimal.Decimal((sign, tuple(map(int, str(coefficient))),
                            rng.randint(low, high)))


def near(rng, p, centre):
    """A p-digit decimal close to the decimal CENTRE."""
    scale = centre.adjusted() - p + 1
    step = decimal.Decimal((0, (1,), scale))
    return centre + step * rng.randint(-10 ** (p // 2), 10 ** (p // 2))


def exp_operand(rng, p, emin, emax):
    kind = rng.randrange(4)
    if kind == 0:
        # Anywhere up to past the ends: |x| from tiny to 2 * ln(10) * Emax.
        top = len(str(int(2 * 2.31 * emax)))
        x = operand(rng, p, -p - 4, top - p)
        return x
    # Near the overflow threshold and the ends of the subnormals.
    limit = {1: emax + 1, 2: emin, 3: emin - p + 1}[kind]
    centre = decimal.Context(prec=p).multiply(decimal.Decimal(limit),
                                              decimal.Decimal(10).ln(
                                                  decimal.Context(prec=p + 5)))
    return near(rng, p, centre)


def log_operand(rng, p, emin, emax):
    if rng.randrange(3) == 0:
        return near(rng, p, decimal.Decimal(1))
    return operand(rng, p, emin - p + 1, emax - p + 1, sign=0)


def pown_case(rng, p, emin, emax):
    if rng.randrange(3) == 0:
        # A power near the top or the bottom of the range, from a base far
        # enough from 1, and of few digits, that the power stays small.
        coefficient = rng.randrange(1, 1000)
        x = decimal.Decimal((rng.randrange(2), tuple(map(int, str(coefficient))),
                             rng.randint(3, 40)))
        target = rng.choice([emax, emin, emin - p // 2])
        n = int(round(target / (x.adjusted() + 0.5))) + rng.randint(-1, 1)
        return x, n
    x = operand(rng, p, -p - 2, 2)
    return x, rng.randint(-12, 12)


def main():
    seed, count, width = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    if hasattr(sys, "set_int_max_str_digits"):
        sys.set_int_max_str_digits(0)
    rng = random.Random(seed * 1000 + width)
    p, emin, emax = WIDTHS[width]
    out = []
    for name in ("exp", "ln", "log10"):
        for _ in range(count):
            if name == "exp":
                x = exp_operand(rng, p, emin, emax)
            else:
                x = log_operand(rng, p, emin, emax)
            x = context(width, decimal.ROUND_HALF_EVEN).plus(x)
            ctx = context(width, decimal.ROUND_HALF_EVEN)
            r = getattr(ctx, name)(x)
            out.append("%s even %s 0 %s %d" % (name, x, text(r), flags_of(ctx)))
    for _ in range(count):
        x, n = pown_case(rng, p, emin, emax)
        x = context(width, decimal.ROUND_HALF_EVEN).plus(x)
        exact = Fraction(x) ** n
        for dname, rounding in DIRECTIONS:
            ctx = context(width, rounding)
            r = ctx.divide(decimal.Decimal(exact.numerator),
                           decimal.Decimal(exact.denominator))
            out.append("pown %s %s %d %s %d" % (dname, x, n, text(r), flags_of(ctx)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
