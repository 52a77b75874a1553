"""Cases for the context API's decimal operations, from Python's decimal.

Usage: gen_api_dfp_cases.py SEED COUNT WIDTH

Writes COUNT lines for each of the five rounding directions:
  DIRECTION OP A B C RESULT FLAGS
with A, B and C finite operands of the format (coefficient and exponent in
range), OP one of add sub mul div fma sqrt quantize (C is fma's addend, and
0 where unused), RESULT as SIGN:COEFFICIENT:EXPONENT,
inf:SIGN or nan, and FLAGS the IEEE flags as a bit mask (1 invalid, 2
division by zero, 4 overflow, 8 underflow, 16 inexact).  Each context is
built by hand for the width: precision, Emin, Emax, clamp=1, no traps.
"""
import decimal
import random
import sys

from decimal_contexts import DIRECTIONS, WIDTHS, flags_of



def operand(rng, p, emin, emax):
    digits = rng.choice([1, 2, p // 2, p - 1, p, p])
    coefficient = rng.randrange(10 ** (digits - 1) if digits > 1 else 0,
                                10 ** digits)
    low, high = emin - p + 1, emax - p + 1
    kind = rng.randrange(4)
    if kind == 0:
        exponent = rng.randrange(low, low + 2 * p)
    elif kind == 1:
        exponent = rng.randrange(high - 2 * p, high + 1)
    elif kind == 2:
        exponent = rng.randrange(-p, p)
    else:
        exponent = rng.randrange(low, high + 1)
    sign = rng.randrange(2)
    return decimal.Decimal((sign, tuple(int(c) for c in str(coefficient)),
                            exponent))


def text_of(x):
    if x.is_nan():
        return "nan"
    sign, digits, exponent = x.as_tuple()
    if x.is_infinite():
        return "inf:%d" % sign
    return "%d:%s:%d" % (sign, "".join(map(str, digits)), exponent)


def sqrt_in(ctx, a):
    """The square root of A rounded in CTX's direction.  Python's sqrt rounds
    to nearest whatever the context says, so the root is taken at 2p + 10
    digits and, when inexact, nudged by a tenth of its last unit towards the
    exact root: no boundary of a p-digit rounding lies between the two, and
    CTX then rounds it once."""
    wide = decimal.Context(prec=2 * ctx.prec + 10, Emin=-999999, Emax=999999,
                           traps=[])
    r = wide.sqrt(a)
    if not wide.flags[decimal.Inexact] or a.is_signed() or a.is_zero():
        return ctx.sqrt(a)
    sign, digits, exponent = r.as_tuple()
    coefficient = int("".join(map(str, digits))) * 10
    exact = decimal.Context(prec=999, Emin=-999999, Emax=999999, traps=[])
    coefficient += -1 if exact.multiply(r, r) > a else 1
    nudged = decimal.Decimal((0, tuple(int(c) for c in str(coefficient)),
                              exponent - 1))
    return ctx.plus(nudged)


def operate(ctx, op, a, b, c):
    if op == "fma":
        return ctx.fma(a, b, c)
    if op == "sqrt":
        return sqrt_in(ctx, a)
    if op == "quantize":
        return ctx.quantize(a, b)
    return getattr(ctx, {"add": "add", "sub": "subtract",
                         "mul": "multiply", "div": "divide"}[op])(a, b)


ARITHMETIC = ("add", "sub", "mul", "div")
OTHERS = ("fma", "sqrt", "quantize")


def main():
    seed, count, width = (int(a) for a in sys.argv[1:4])
    p, emin, emax = WIDTHS[width]
    rng = random.Random(seed * 1000 + width)
    out = []
    for name, rounding in DIRECTIONS:
        ctx = decimal.Context(prec=p, Emin=emin, Emax=emax, rounding=rounding,
                              clamp=1, traps=[])
        for i in range(count):
            a = operand(rng, p, emin, emax)
            b = operand(rng, p, emin, emax)
            c = decimal.Decimal(0)
            if i % 8 == 0:
                b = a.copy_negate() if i % 16 == 0 else a
            op = ARITHMETIC[i % 4] if i % 2 == 0 else OTHERS[(i // 2) % 3]
            if op == "fma":
                c = operand(rng, p, emin, emax)
                if i % 3 == 0:
                    # An addend that cancels the product's leading digits.
                    product = decimal.Context(prec=p, rounding=rng.choice(
                        [decimal.ROUND_DOWN, decimal.ROUND_UP])).multiply(a, b)
                    if emin - p + 1 <= product.adjusted() - p + 1 <= emax - p + 1:
                        c = product.copy_negate()
            elif op == "sqrt":
                a = a.copy_abs() if i % 5 else a
            elif op == "quantize":
                # Exponents near A's, so that most results fit.
                e = a.as_tuple().exponent + rng.randrange(-3, 4)
                e = max(emin - p + 1, min(emax - p + 1, e))
                b = decimal.Decimal((0, (1,), e))
            ctx.clear_flags()
            r = operate(ctx, op, a, b, c)
            out.append("%s %s %s %s %s %s %d" % (name, op, a, b, c, text_of(r),
                                                flags_of(ctx)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
