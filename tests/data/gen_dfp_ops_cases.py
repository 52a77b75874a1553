#!/usr/bin/env python3
"""Cases for the decimal IEEE operations, computed with Python's decimal module.

Usage: gen_dfp_ops_cases.py SEED COUNT WIDTH

Writes COUNT random cases per operation for the decimal format of WIDTH bits
(32, 64 or 128) to stdout, one per line, fields separated by single spaces.
Operands and results are BID images in hexadecimal (encoded by
gen_dfp_cases.py from sign, coefficient and exponent); FLAGS is a word of
the exceptions raised, "x" inexact, "i" invalid, "z" division by zero, or
"-" for none.

  fma W A B C R FLAGS         R = A * B + C, one rounding
  sqrt W A R FLAGS
  rem W A B R FLAGS           IEEE remainder (Python's remainder_near)
  fmod W A B R FLAGS          C's fmod (Python's remainder, truncating)
  quantize W A B R FLAGS      A with B's exponent
  sameq W A B S               S = 1 when A and B have the same exponent
  logb W A R FLAGS
  nextup W A *R, nextdown W A *R (R by value)
  scaleb W A N R FLAGS        A * 10^N, N a decimal integer
  min|max|minimum|maximum|minimum_number|maximum_number
                              W A B R FLAGS
                              fmin/fmax (Python's min and max), IEEE
                              754-2019 minimum/maximum and
                              minimumNumber/maximumNumber

Every result comes from the context of the format: precision 7/16/34, the
format's Emin and Emax, clamp=1, ROUND_HALF_EVEN, no traps.  Where the
General Decimal Arithmetic and IEEE 754 part ways, the IEEE result is
computed from Python's exact operations instead:

- remainder and fmod: the General Decimal Arithmetic fails with "division
  impossible" when the integer quotient has more digits than the precision;
  IEEE defines the result for every finite pair, and it is exact.  It is
  taken from a context wide enough to hold the quotient.
- NaN operands: the General Decimal Arithmetic gives a signalling NaN
  precedence over a quiet one before it; IEEE only asks for one of the
  operands' payloads, and the module gives the first NaN, quiet.  Where a
  quiet NaN comes before a signalling one, the result is that first NaN
  (invalid all the same).
- minimum, maximum, minimumNumber, maximumNumber: not in Python; derived
  from its comparison (a NaN operand propagates, or the number is chosen).
  Between equal values (one cohort, or -0 and +0 for min and max only by
  sign), Python chooses by the total order; the module chooses A.  Such
  cases carry the result "*" + the value Python gives, compared as values.
"""

import decimal
import math
import os
import random
import sys
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_dfp_cases as g  # noqa: E402


def flags_of(ctx):
    f = ''
    if ctx.flags[decimal.Inexact]:
        f += 'x'
    if ctx.flags[decimal.InvalidOperation]:
        f += 'i'
    if ctx.flags[decimal.DivisionByZero]:
        f += 'z'
    return f or '-'


def run(ctx, fn):
    ctx.clear_flags()
    r = fn()
    return r, flags_of(ctx)


def first_nan(ctx, r, flags, *ops):
    """R and FLAGS, or the first NaN of OPS, quiet, where a quiet NaN comes
    before a signalling one (Python would give the signalling one)."""
    nans = [x for x in ops if x.is_nan()]
    if len(nans) > 1 and not nans[0].is_snan() and \
            any(x.is_snan() for x in nans[1:]) and r.is_nan():
        return ctx.plus(nans[0]), 'i'
    return r, flags


def img(d, w):
    return g.hexw(g.encode_bid(d, w), w)


def wide_context(w):
    """A context that holds any integer quotient of two values of width W."""
    p, emax, emin = g.PARAMS[w]
    return decimal.Context(prec=2 * (emax + p) + 10, Emax=decimal.MAX_EMAX,
                           Emin=decimal.MIN_EMIN, clamp=0, traps=[])


def ieee_remainder(ctx, w, a, b, near):
    r, flags = run(ctx, lambda: ctx.remainder_near(a, b) if near
                   else ctx.remainder(a, b))
    # Python folds "division impossible" into InvalidOperation.
    impossible = (a.is_finite() and b.is_finite() and not b.is_zero() and
                  r.is_nan())
    if impossible:
        big = wide_context(w)
        exact = big.remainder_near(a, b) if near else big.remainder(a, b)
        # The exact remainder fits the format as it is: its coefficient is
        # below B's and its exponent the smaller of the operands'.
        r, flags = exact, '-'
    return r, flags


def extremum(ctx, a, b, kind):
    """IEEE 754-2019 minimum/maximum (NaN-propagating) and
    minimumNumber/maximumNumber, from Python's comparison."""
    ctx.clear_flags()
    invalid = a.is_snan() or b.is_snan()
    want_min = kind in ('minimum', 'minimum_number')
    if a.is_nan() or b.is_nan():
        if kind in ('minimum', 'maximum') or (a.is_nan() and b.is_nan()):
            first = a if a.is_nan() else b
            # plus makes a signalling NaN quiet, its payload and sign kept.
            return ctx.plus(first), 'i' if invalid else '-'
        r = b if a.is_nan() else a
        return r, 'i' if invalid else '-'
    if a == b and a.is_signed() == b.is_signed():
        return None, '-'
    # -0 orders below +0.
    c = a.compare_total(b) if a == b else a.compare(b)
    pick_a = (c < 0) == want_min
    return (a if pick_a else b), '-'


def rand_square(w):
    """A perfect square (coefficient and even exponent), exact in W."""
    p = g.PARAMS[w][0]
    root = random.randint(1, math.isqrt(10 ** p - 1))
    exp = 2 * random.randint((g.etiny(w) + 1) // 2, g.etop(w) // 2)
    d = Decimal((0, tuple(map(int, str(root * root))), exp))
    return d


def main():
    seed, count, w = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    random.seed(seed * 1000 + w)
    ctx = g.context(w)
    p, emax, emin = g.PARAMS[w]
    out = sys.stdout

    def near_exp(a):
        return a.as_tuple().exponent if a.is_finite() else None

    for _ in range(count):
        a = g.rand_value(w)
        b = g.rand_value(w, near_exp(a))
        shape = random.random()
        if shape < 0.3 and a.is_finite() and b.is_finite():
            # An addend near the product: cancellation.
            big = wide_context(w)
            prod = big.multiply(a, b)
            c = ctx.minus(prod)
            if random.random() < 0.5 and c.is_finite() and not c.is_zero():
                c = ctx.next_toward(c, Decimal(0)) if random.random() < 0.5 \
                    else ctx.next_plus(c)
        else:
            c = g.rand_value(w, near_exp(a))
        r, f = run(ctx, lambda: ctx.fma(a, b, c))
        r, f = first_nan(ctx, r, f, a, b, c)
        out.write('fma %d %s %s %s %s %s\n' % (w, img(a, w), img(b, w), img(c, w),
                                               img(r, w), f))
    for _ in range(count):
        a = rand_square(w) if random.random() < 0.25 else g.rand_value(w)
        if random.random() < 0.85:
            a = a.copy_abs()
        r, f = run(ctx, lambda: ctx.sqrt(a))
        out.write('sqrt %d %s %s %s\n' % (w, img(a, w), img(r, w), f))
    for name, near in (('rem', True), ('fmod', False)):
        for _ in range(count):
            a = g.rand_value(w)
            b = g.rand_value(w, near_exp(a) if random.random() < 0.5 else None)
            r, f = ieee_remainder(ctx, w, a, b, near)
            r, f = first_nan(ctx, r, f, a, b)
            out.write('%s %d %s %s %s %s\n' % (name, w, img(a, w), img(b, w),
                                                img(r, w), f))
    for _ in range(count):
        a = g.rand_value(w)
        b = g.rand_value(w, near_exp(a))
        r, f = run(ctx, lambda: ctx.quantize(a, b))
        r, f = first_nan(ctx, r, f, a, b)
        out.write('quantize %d %s %s %s %s\n' % (w, img(a, w), img(b, w),
                                                 img(r, w), f))
    for _ in range(count):
        a = g.rand_value(w)
        b = g.rand_value(w, near_exp(a)) if random.random() < 0.7 else a
        if random.random() < 0.3 and a.is_finite():
            # A cohort member of A, or A's value with another exponent.
            b = ctx.quantize(a, Decimal((0, (1,), a.as_tuple().exponent +
                                         random.randint(-2, 2))))
        out.write('sameq %d %s %s %d\n' % (w, img(a, w), img(b, w),
                                           int(a.same_quantum(b))))
    for _ in range(count):
        a = g.rand_value(w)
        r, f = run(ctx, lambda: ctx.logb(a))
        out.write('logb %d %s %s %s\n' % (w, img(a, w), img(r, w), f))
    # nextUp and nextDown of finite values and infinities (NaNs give
    # themselves); compared by value, as the cohort of the neighbour is
    # each library's choice.
    for _ in range(count):
        a = g.rand_value(w)
        while a.is_nan():
            a = g.rand_value(w)
        up, _ = run(ctx, lambda: ctx.next_plus(a))
        down, _ = run(ctx, lambda: ctx.next_minus(a))
        out.write('nextup %d %s *%s\n' % (w, img(a, w), img(up, w)))
        out.write('nextdown %d %s *%s\n' % (w, img(a, w), img(down, w)))
    for _ in range(count):
        a = g.rand_value(w)
        limit = 2 * (emax + p)
        n = random.choice([random.randint(-limit, limit),
                           random.randint(-p - 3, p + 3)])
        r, f = run(ctx, lambda: ctx.scaleb(a, Decimal(n)))
        out.write('scaleb %d %s %d %s %s\n' % (w, img(a, w), n, img(r, w), f))
    for kind in ('min', 'max', 'minimum', 'maximum', 'minimum_number', 'maximum_number'):
        for _ in range(count):
            a = g.rand_value(w)
            b = g.rand_value(w, near_exp(a))
            if random.random() < 0.15 and a.is_finite():
                b = ctx.quantize(a, Decimal((0, (1,), a.as_tuple().exponent +
                                             random.randint(-2, 2))))
                if b.is_nan():
                    b = a
            if random.random() < 0.05:
                b = a.copy_negate()
            if kind in ('min', 'max'):
                r, f = run(ctx, lambda: ctx.min(a, b) if kind == 'min'
                           else ctx.max(a, b))
                r, f = first_nan(ctx, r, f, a, b)
                tie = (a.is_finite() and b.is_finite() and a == b and
                       a.is_signed() == b.is_signed())
            else:
                r, f = extremum(ctx, a, b, kind)
                tie = r is None
                if tie:
                    r = a
            out.write('%s %d %s %s %s%s %s\n' % (kind, w, img(a, w), img(b, w),
                                                 '*' if tie else '', img(r, w), f))


if __name__ == '__main__':
    main()
