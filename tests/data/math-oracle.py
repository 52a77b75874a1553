"""The expected results of the math functions of real/math.h, from mpmath.

Usage: math-oracle.py < CASES > RESULTS   (run by /usr/bin/python3, Debian's
python3-mpmath)

Each line of CASES is
  RADIX P FUNCTION X Y N
with X and Y exact operands written SIGN:DIGITS:EXPONENT (the value is
DIGITS * RADIX^EXPONENT, DIGITS hexadecimal for radix 2 and decimal for
radix 10, SIGN + or -; a zero has DIGITS 0), N an integer (pown, rootn,
compound).  Each line of RESULTS answers the case on the same line:
  N              a domain error: a quiet NaN with invalid
  P+ / P-        a pole: an infinity of that sign with division by zero
  Z+ / Z-        an exact zero of that sign
  V TEXT         radix 2: TEXT (C hexadecimal) rounds once to the format
                 to the expected result in every direction, with the
                 expected flags: it is either the exact value, or a number
                 strictly inside the same cell of the grid of P + 2 bits as
                 the exact value (every rounding boundary of the format,
                 representable values, midpoints and the overflow and
                 tininess thresholds, lies on that grid)
  D R0 .. R4     radix 10: the results rounded by Python's decimal in the
                 five directions (ties to even, ties away, toward zero,
                 upward, downward), each SIGN:COEFFICIENT:EXPONENT:FLAGS
                 (flags 1 invalid, 2 division by zero, 4 overflow,
                 8 underflow, 16 inexact), or inf:SIGN:FLAGS
  S REASON       skipped: mpmath could not decide the cell
The exact value comes from exact rational arithmetic wherever the result is
rational (exp2 of an integer, log2 of a power of two, pow of perfect powers,
cbrt of cubes, hypot of Pythagorean triples, sinpi of halves, tgamma of
integers...).  Elsewhere the result is irrational (Lindemann-Weierstrass,
Gelfond-Schneider, Niven) and so no rounding boundary: mpmath evaluates it
at W = 2P + 64 bits (plus the bits the argument's magnitude costs) and again
48 bits higher; when the two agree to W bits, the exact value lies within
2^-W of the second, and the interval of that width must fall inside one grid
cell; else the precision doubles (three times at most, then the case is
skipped).  Where the exact value is irrational but closer to a grid point
than any affordable precision (sin(x) = x - x^3/6 for a tiny x, tanh of a
large x, exp of a tiny x, tgamma(x) = 1/x - gamma...), the leading term L and
the sign of the remainder decide the cell: the exact value lies in (L, L +
s * |L| 2^-(P+16)).
"""
import decimal
import math
import multiprocessing
import os
import sys
from fractions import Fraction as Q

import mpmath
from mpmath import mp
from mpmath.libmp import from_man_exp, from_rational, round_nearest

from decimal_contexts import flags_of

# Past these binary exponents a value overflows or underflows every format
# (the widest, decimal128 and binary128, stay within 2^±20500).
HUGE_EXP = 1 << 18

DEC_FORMATS = {7: (-95, 96), 16: (-383, 384), 34: (-6143, 6144)}
DEC_DIRECTIONS = [decimal.ROUND_HALF_EVEN, decimal.ROUND_HALF_UP,
                  decimal.ROUND_DOWN, decimal.ROUND_CEILING, decimal.ROUND_FLOOR]


class Skip(Exception):
    pass


# ---------------------------------------------------------------------------
# Results.  A result is ("N",), ("P", sign), ("Z", sign), ("E", q) an exact
# nonzero rational, ("I", a, b) an open interval holding the exact value
# (a < b, same sign), or ("H", sign, +1/-1) a value past every format's
# range (+1 huge, -1 tiny).

def sgn(q):
    return -1 if q < 0 else 1


def log2_abs(q):
    """Approximate log2 |q| of a nonzero rational (within 2)."""
    q = abs(q)
    return q.numerator.bit_length() - q.denominator.bit_length()


def interval(v, width_bits):
    """The open interval v (1 +- 2^-width_bits) as rationals."""
    q = mpf_to_q(v)
    h = abs(q) / (Q(2) ** width_bits)
    return ("I", q - h, q + h)


def near(L, s, e):
    """The exact value lies just beside L, on the side S, closer than
    |L| 2^E: in (L, L + s |L| 2^E)."""
    # A weaker bound than the one given serves as well, and keeps the
    # rationals short: 2^-2048 is far below every format's grid.
    d = abs(L) * Q(2) ** max(int(e), -2048)
    return ("I", L, L + d) if s > 0 else ("I", L - d, L)


def mpf_to_q(v):
    sign, man, exp, _ = v._mpf_
    if not man:
        return Q(0)
    q = Q(man) * (Q(2) ** exp) if exp >= 0 else Q(man, 1 << -exp)
    return -q if sign else q


def to_mpf(q, prec):
    """Q as an mpf: exact when dyadic, else rounded to PREC bits."""
    if q == 0:
        return mp.mpf(0)
    d = q.denominator
    if d & (d - 1) == 0:
        return mp.make_mpf(from_man_exp(q.numerator, -(d.bit_length() - 1)))
    return mp.make_mpf(from_rational(q.numerator, d, prec, round_nearest))


def mag(q):
    return max(0, log2_abs(q)) if q else 0


# ---------------------------------------------------------------------------
# Exact rational roots.

def iroot(n, k):
    """The integer k-th root of n >= 0 when exact, else None."""
    if n < 2:
        return n
    if k == 2:
        r = math.isqrt(n)
    else:
        # Newton's iteration from above converges to floor(n^(1/k)).
        r = 1 << -(-n.bit_length() // k)
        while True:
            s = ((k - 1) * r + n // r ** (k - 1)) // k
            if s >= r:
                break
            r = s
    return r if r ** k == n else None


def qroot(q, k):
    """The exact k-th root (k >= 1) of a rational q >= 0, or None."""
    if k == 1:
        return q
    if q.numerator.bit_length() // k > 100000:
        return None
    a = iroot(q.numerator, k)
    if a is None:
        return None
    b = iroot(q.denominator, k)
    return None if b is None else Q(a, b)


def finite_in_radix(q, radix):
    d = q.denominator
    for f in ((2,) if radix == 2 else (2, 5)):
        while d % f == 0:
            d //= f
    return d == 1


def exact_power(q, a, b, radix):
    """q^(a/b) for q > 0, b >= 1 when rational, as a result; else None."""
    if q == 1:
        return ("E", Q(1))
    if b > 64 * (q.numerator.bit_length() + q.denominator.bit_length()):
        return None  # only 1 has a root of that degree
    r = qroot(q, b)
    if r is None:
        return None
    return power_result(r, a, radix)


def power_result(r, a, radix):
    """r^a (r > 0 rational, a integer) as a result, huge ones as "H"; None
    when |a| > 400 and r is no power of the radix: r^a then has far more
    digits than any format's grid (a prime other than the radix's divides
    it a times), so an interval from mpmath serves."""
    e = log2_power(r, a)
    if e > HUGE_EXP:
        return ("H", 1, 1)
    if e < -HUGE_EXP:
        return ("H", 1, -1)
    if abs(a) > 400 and not is_radix_power(r, radix):
        return None
    return ("E", r ** a)


def log2_power(x, y):
    """log2(x^y) for rationals x > 0 and y, as an mpf of 64 bits."""
    y = Q(y)
    with mp.workprec(64):
        # Near 1, log1p of the exact x - 1.
        lx = mp.log1p(to_mpf(x - 1, 64)) / mp.ln2 if abs(x - 1) < Q(1, 2) \
            else mp.log(to_mpf(x, 64), 2)
        return mp.mpf(y.numerator) / y.denominator * lx


def is_radix_power(r, radix):
    n, d = r.numerator, r.denominator
    if radix == 2:
        return n & (n - 1) == 0 and d & (d - 1) == 0
    t = n if d == 1 else d
    if (n != 1 and d != 1) or t % 10 != 0 and t != 1:
        return False
    return str(t).rstrip("0") == "1"


def is_int(q):
    return q.denominator == 1


# ---------------------------------------------------------------------------
# The functions.  Each takes the operands (rational values and the signs of
# zeros), the format's radix and precision, and returns a result.

class Args:
    def __init__(self, x, xs, y, ys, n, radix, p):
        self.x, self.xs, self.y, self.ys, self.n = x, xs, y, ys, n
        self.radix, self.p = radix, p
        # The precision in bits: thresholds and mpmath's precision use it.
        self.bits = p if radix == 2 else math.ceil(p * math.log2(10))


def mp_eval(compute, a, guard=0):
    """Evaluates COMPUTE(wp, inprec) with the two-precision check."""
    w = 2 * a.bits + 64
    for attempt in range(3):
        wp = w + 32 + guard
        # Decimal operands enter rounded to INP bits: after the first
        # attempt, twice the working precision, for arguments where F
        # cancels (log near 1, sin near a zero).
        inp = wp + guard + 64 if attempt == 0 else 2 * wp + guard
        with mp.workprec(wp):
            v1 = compute(inp)
        with mp.workprec(wp + 48):
            v2 = compute(inp + 48)
        if v2 == 0:
            raise Skip("mpmath gave zero")
        with mp.workprec(wp + 64):
            if abs(v1 - v2) <= abs(v2) * mp.mpf(2) ** (-(w + 4)):
                r = interval(v2, w)
                if cell(r, a.radix, a.p) is not None:
                    return r
        w *= 2
        guard *= 2
    raise Skip("undecided")


def huge_check(e2, sign=1):
    """A result past every format when log2|value| ~ E2, else None."""
    if e2 > HUGE_EXP:
        return ("H", sign, 1)
    if e2 < -HUGE_EXP:
        return ("H", sign, -1)
    return None


def xm(a, prec):
    return to_mpf(a.x, prec)


def ym(a, prec):
    return to_mpf(a.y, prec)


def f_exp_family(base, minus_one):
    """exp, exp2, exp10 and their m1 forms."""
    def f(a):
        x = a.x
        if x == 0:
            return ("Z", a.xs) if minus_one else ("E", Q(1))
        if base != math.e and is_int(x):
            if abs(x) < 40000:
                r = Q(base) ** int(x)
                return ("E", r - 1) if minus_one else ("E", r)
            if x > 0:
                return ("H", 1, 1)
            return near(Q(-1), 1, -HUGE_EXP) if minus_one else ("H", 1, -1)
        xf = float(x) if abs(x) < 1e300 else sgn(x) * 1e300
        e2 = xf * math.log2(base)
        if e2 > HUGE_EXP:
            return ("H", 1, 1)
        if e2 < -(4 * a.bits + 40) and minus_one:
            return near(Q(-1), 1, math.floor(e2) + 2)  # -1 + b^x
        if e2 < -HUGE_EXP:
            return ("H", 1, -1)
        if log2_abs(x) < -(a.bits + 20):
            if not minus_one:
                return near(Q(1), sgn(x), log2_abs(x) + 4)  # 1 + x ln b
            if base == math.e:
                return near(x, 1, log2_abs(x) + 2)  # x + x^2/2

        def compute(inp):
            X = xm(a, inp)
            if base != math.e:
                X = X * mp.log(base)
            return mp.expm1(X) if minus_one else mp.exp(X)
        return mp_eval(compute, a, mag(x) + 8)
    return f


def f_log_family(base, plus_one):
    def f(a):
        x = a.x
        t = 1 + x if plus_one else x
        if plus_one and x == 0:
            return ("Z", a.xs)
        if t < 0:
            return ("N",)
        if t == 0:
            return ("P", -1)
        if t == 1:
            return ("Z", 1)
        if base != math.e:
            # log_b(t) is rational only at powers of b.
            k = round(math.log(float(t)) / math.log(base)) if 1e-300 < t < 1e300 \
                else round(log2_abs(t) / math.log2(base))
            for c in (k - 1, k, k + 1):
                if Q(base) ** c == t:
                    return ("E", Q(c))
        if plus_one and base == math.e and log2_abs(x) < -(a.bits + 20):
            return near(x, -1, log2_abs(x) + 2)  # x - x^2/2
        if plus_one and base != math.e and log2_abs(x) > a.bits + 20:
            # log_b(1 + x) = log_b(x) + 1/(x ln b) + ...: beside an integer
            # when x is a power of b.
            k = round(log2_abs(x) / math.log2(base))
            for c in (k - 1, k, k + 1):
                if Q(base) ** c == x:
                    return near(Q(c), 1, -log2_abs(x) + 2)

        def compute(inp):
            # log1p of the exact t - 1 near 1: no cancellation.
            if abs(t - 1) < Q(1, 2):
                v = mp.log1p(to_mpf(t - 1, inp))
            else:
                v = mp.log(to_mpf(t, inp))
            return v if base == math.e else v / mp.log(base)
        return mp_eval(compute, a)
    return f


def reduce2(x):
    """x mod 2 in [0, 2), exact."""
    return x - 2 * math.floor(x / 2)


def f_sinpi(a):
    x = a.x
    if x == 0:
        return ("Z", a.xs)
    r = reduce2(x)
    if r == 0 or r == 1:
        return ("Z", sgn(x))
    if r == Q(1, 2):
        return ("E", Q(1))
    if r == Q(3, 2):
        return ("E", Q(-1))
    s = r if r <= Q(1, 2) else (1 - r if r <= Q(3, 2) else r - 2)
    # sinpi(x) = sinpi(s), s in [-1/2, 1/2]; near +-1/2 it is cospi of the rest.
    c = Q(1, 2) - abs(s)
    if c != 0 and log2_abs(c) < -(a.bits // 2 + 20):
        return near(Q(sgn(s)), -sgn(s), 2 * log2_abs(c) + 6)
    return mp_eval(lambda inp: mp.sinpi(to_mpf(s, inp)), a)


def f_cospi(a):
    x = a.x
    if x == 0:
        return ("E", Q(1))
    r = reduce2(abs(x))
    if r == Q(1, 2) or r == Q(3, 2):
        return ("Z", 1)
    if r == 0:
        return ("E", Q(1))
    if r == 1:
        return ("E", Q(-1))
    s = r if r <= 1 else 2 - r  # cospi(x) = cospi(s), s in [0, 1]
    for L, d in ((Q(1), s), (Q(-1), 1 - s)):
        if d != 0 and log2_abs(d) < -(a.bits // 2 + 20):
            return near(L, -sgn(L), 2 * log2_abs(d) + 6)
    return mp_eval(lambda inp: mp.sinpi(to_mpf(Q(1, 2) - s, inp)), a)


def f_tanpi(a):
    x = a.x
    if x == 0:
        return ("Z", a.xs)
    fl = math.floor(x)
    r = x - fl
    if r == 0:
        # +0 for positive even and negative odd integers, -0 otherwise.
        return ("Z", 1 if (x > 0) == (fl % 2 == 0) else -1)
    if r == Q(1, 2):
        return ("P", 1 if fl % 2 == 0 else -1)
    if r == Q(1, 4):
        return ("E", Q(1))
    if r == Q(3, 4):
        return ("E", Q(-1))
    s = r if r < Q(1, 2) else r - 1  # in (-1/2, 1/2)

    def compute(inp):
        S = to_mpf(s, inp)
        return mp.sinpi(S) / mp.cospi(S)
    return mp_eval(compute, a)


def f_trig(name):
    def f(a):
        x = a.x
        if x == 0:
            return ("E", Q(1)) if name == "cos" else ("Z", a.xs)
        if log2_abs(x) < -(a.bits // 2 + 20):
            if name == "cos":
                return near(Q(1), -1, 2 * log2_abs(x) + 2)
            return near(x, -sgn(x) if name == "sin" else sgn(x),
                        2 * log2_abs(x) + 2)
        fn = getattr(mp, name)
        return mp_eval(lambda inp: fn(xm(a, inp)), a, mag(x) + 8)
    return f


def f_asin(a, pi=False):
    x = a.x
    if abs(x) > 1:
        return ("N",)
    if x == 0:
        return ("Z", a.xs)
    if pi:
        if abs(x) == 1:
            return ("E", Q(sgn(x), 2))
        if abs(x) == Q(1, 2):
            return ("E", Q(sgn(x), 6))
    elif log2_abs(x) < -(a.bits // 2 + 20):
        return near(x, sgn(x), 2 * log2_abs(x) + 2)
    if abs(x) == 1:
        return mp_eval(lambda inp: sgn(x) * mp.pi / 2, a)

    def compute(inp):
        v = mp.atan2(xm(a, inp), mp.sqrt(to_mpf((1 - x) * (1 + x), inp)))
        return v / mp.pi if pi else v
    return mp_eval(compute, a)


def f_acos(a, pi=False):
    x = a.x
    if abs(x) > 1:
        return ("N",)
    if x == 1:
        return ("Z", 1)
    if pi:
        if x == -1:
            return ("E", Q(1))
        if x == 0:
            return ("E", Q(1, 2))
        if abs(x) == Q(1, 2):
            return ("E", Q(1, 3) if x > 0 else Q(2, 3))
        if log2_abs(x) < -(a.bits + 20):
            return near(Q(1, 2), -sgn(x), log2_abs(x) + 2)  # 1/2 - x/pi

    def compute(inp):
        # acos(x) = 2 atan2(sqrt((1 - x) / 2), sqrt((1 + x) / 2)).
        v = 2 * mp.atan2(mp.sqrt(to_mpf((1 - x) / 2, inp)),
                         mp.sqrt(to_mpf((1 + x) / 2, inp)))
        return v / mp.pi if pi else v
    return mp_eval(compute, a)


def f_atan(a, pi=False):
    x = a.x
    if x == 0:
        return ("Z", a.xs)
    if pi and abs(x) == 1:
        return ("E", Q(sgn(x), 4))
    if not pi and log2_abs(x) < -(a.bits // 2 + 20):
        return near(x, -sgn(x), 2 * log2_abs(x) + 2)
    if pi and log2_abs(x) > a.bits + 20:
        return near(Q(sgn(x), 2), -sgn(x), -log2_abs(x) + 2)

    def compute(inp):
        v = mp.atan(xm(a, inp))
        return v / mp.pi if pi else v
    return mp_eval(compute, a)


def f_atan2(a, pi=False):
    y, x = a.x, a.y  # atan2(y, x): the first operand is y
    ysg, xsg = a.xs, a.ys
    if y == 0:
        if x > 0 or (x == 0 and xsg > 0):
            return ("Z", ysg)
        if pi:
            return ("E", Q(ysg))
        return mp_eval(lambda inp: ysg * mp.pi, a)
    if x == 0:
        if pi:
            return ("E", Q(sgn(y), 2))
        return mp_eval(lambda inp: sgn(y) * mp.pi / 2, a)
    if pi and abs(x) == abs(y):
        return ("E", Q(sgn(y), 4) if x > 0 else Q(3 * sgn(y), 4))
    t = y / x
    lt = log2_abs(t)
    if lt < -(a.bits // 2 + 20) and x > 0:
        if not pi:
            return near(t, -sgn(t), 2 * lt + 2)
    if lt < -(a.bits + 20) and x < 0 and pi:
        return near(Q(sgn(y)), -sgn(y), lt + 2)
    if lt > a.bits + 20 and pi:
        return near(Q(sgn(y), 2), -sgn(t), -lt + 2)

    def compute(inp):
        v = mp.atan2(xm(a, inp), ym(a, inp))
        return v / mp.pi if pi else v
    return mp_eval(compute, a)


def f_hyper(name):
    def f(a):
        x = a.x
        if name == "acosh" and x < 1:
            return ("N",)
        if name == "atanh" and abs(x) > 1:
            return ("N",)
        if x == 0:
            return ("E", Q(1)) if name == "cosh" else ("Z", a.xs)
        lx = log2_abs(x)
        if lx < -(a.bits // 2 + 20):
            if name == "cosh":
                return near(Q(1), 1, 2 * lx + 2)
            return near(x, {"sinh": 1, "tanh": -1, "asinh": -1,
                            "atanh": 1}[name] * sgn(x), 2 * lx + 2)
        if name in ("sinh", "cosh"):
            h = huge_check(float(abs(x)) * 1.4427 if lx < 60 else math.inf,
                           sgn(x) if name == "sinh" else 1)
            if h:
                return h
        if name == "tanh" and abs(x) > (a.bits + 20):
            # 1 - tanh |x| < 2 e^(-2|x|)
            return near(Q(sgn(x)), -sgn(x), -int(2 * abs(x)) + 2)
        if name == "acosh":
            if x < 1:
                return ("N",)
            if x == 1:
                return ("Z", 1)
            u = x - 1
            return mp_eval(lambda inp: mp.log1p(
                to_mpf(u, inp) + mp.sqrt(to_mpf(u * (2 + u), inp))), a)
        if name == "atanh":
            if abs(x) > 1:
                return ("N",)
            if abs(x) == 1:
                return ("P", sgn(x))
            if abs(x) > Q(1, 2):
                return mp_eval(lambda inp: mp.log(to_mpf((1 + x) / (1 - x), inp)) / 2, a)
        fn = getattr(mp, name)
        return mp_eval(lambda inp: fn(xm(a, inp)), a,
                       mag(x) + 8 if name in ("sinh", "cosh", "tanh") else 0)
    return f


def odd_int(q):
    return is_int(q) and q.numerator % 2 != 0


def pow_positive(a, x, y):
    """x^y for x > 0, finite nonzero y."""
    if x == 1:
        return ("E", Q(1))
    r = exact_power(x, y.numerator, y.denominator, a.radix)
    if r is not None:
        return r
    e2 = log2_power(x, y)
    if e2 > HUGE_EXP:
        return ("H", 1, 1)
    if e2 < -HUGE_EXP:
        return ("H", 1, -1)
    if abs(e2) < mp.mpf(2) ** -(a.bits + 20):
        # x^y = 1 + y ln x + ...
        return near(Q(1), 1 if e2 > 0 else -1, int(mp.floor(mp.log(abs(e2), 2))) + 2)
    guard = max(0, int(abs(e2)).bit_length()) + 8
    return mp_eval(lambda inp: mp.power(to_mpf(x, inp), to_mpf(y, inp)), a,
                   guard)


def f_pow(a):
    x, y = a.x, a.y
    if y == 0:
        return ("E", Q(1))
    if x == 1:
        return ("E", Q(1))
    if x == 0:
        neg = a.xs if odd_int(y) else 1
        return ("P", neg) if y < 0 else ("Z", neg)
    if x < 0:
        if not is_int(y):
            return ("N",)
        r = pow_positive(a, -x, y)
        return negate(r) if odd_int(y) else r
    return pow_positive(a, x, y)


def negate(r):
    if r[0] == "E":
        return ("E", -r[1])
    if r[0] == "I":
        return ("I", -r[2], -r[1])
    if r[0] == "H":
        return ("H", -r[1], r[2])
    if r[0] in ("Z", "P"):
        return (r[0], -r[1])
    return r


def f_powr(a):
    x, y = a.x, a.y
    if x < 0:
        return ("N",)
    if x == 0:
        if y == 0:
            return ("N",)
        return ("P", 1) if y < 0 else ("Z", 1)
    if y == 0:
        return ("E", Q(1))
    return pow_positive(a, x, y)


def f_pown(a):
    x, n = a.x, a.n
    if n == 0:
        return ("E", Q(1))
    if x == 0:
        neg = a.xs if n % 2 else 1
        return ("P", neg) if n < 0 else ("Z", neg)
    r = power_result(abs(x), n, a.radix)
    if r is None:
        ax = abs(x)
        r = mp_eval(lambda inp: mp.power(to_mpf(ax, inp), n), a)
    return negate(r) if x < 0 and n % 2 else r


def f_rootn(a):
    x, n = a.x, a.n
    if n == 0:
        return ("N",)
    if x == 0:
        neg = a.xs if n % 2 else 1
        return ("P", neg) if n < 0 else ("Z", neg)
    if x < 0 and n % 2 == 0:
        return ("N",)
    ax = abs(x)
    r = exact_power(ax, 1 if n > 0 else -1, abs(n), a.radix)
    if r is None:
        r = mp_eval(lambda inp: mp.root(to_mpf(ax, inp), abs(n)) ** (1 if n > 0 else -1), a)
    return negate(r) if x < 0 else r


def f_compound(a):
    x, n = a.x, a.n
    if x < -1:
        return ("N",)
    if n == 0:
        return ("E", Q(1))
    if x == -1:
        return ("P", 1) if n < 0 else ("Z", 1)
    r = power_result(1 + x, n, a.radix)
    if r is None:
        t = 1 + x
        r = mp_eval(lambda inp: mp.power(to_mpf(t, inp), n), a)
    return r


def f_hypot(a):
    x, y = abs(a.x), abs(a.y)
    if x == 0 and y == 0:
        return ("Z", 1)
    if x == 0 or y == 0:
        return ("E", x + y)
    big, small = max(x, y), min(x, y)
    if log2_abs(small / big) < -(a.bits // 2 + 20):
        return near(big, 1, 2 * log2_abs(small / big) + 2)
    s = x * x + y * y
    r = qroot(s, 2)
    if r is not None:
        return ("E", r)
    return mp_eval(lambda inp: mp.sqrt(to_mpf(s, inp)), a)


def f_cbrt(a):
    x = a.x
    if x == 0:
        return ("Z", a.xs)
    r = qroot(abs(x), 3)
    if r is not None:
        return ("E", r * sgn(x))
    return mp_eval(lambda inp: sgn(x) * mp.cbrt(to_mpf(abs(x), inp)), a)


def f_rsqrt(a):
    x = a.x
    if x == 0:
        return ("P", a.xs)
    if x < 0:
        return ("N",)
    r = qroot(x, 2)
    if r is not None:
        return ("E", 1 / r)
    return mp_eval(lambda inp: 1 / mp.sqrt(xm(a, inp)), a)


def f_erf(a):
    x = a.x
    if x == 0:
        return ("Z", a.xs)
    # 1 - erf |x| = erfc |x| < e^(-x^2)
    if abs(x) > 4 * a.bits + 40:
        return near(Q(sgn(x)), -sgn(x), -(4 * a.bits + 40))
    if abs(x) > 6 and float(x) ** 2 * 1.4427 > a.bits + 20:
        return near(Q(sgn(x)), -sgn(x), -int(float(x) ** 2 * 1.4427) + 1)
    return mp_eval(lambda inp: mp.erf(xm(a, inp)), a)


def f_erfc(a):
    x = a.x
    if x == 0:
        return ("E", Q(1))
    if log2_abs(x) < -(a.bits + 20):
        return near(Q(1), -sgn(x), log2_abs(x) + 2)
    if x < 0 and abs(x) > 4 * a.bits + 40:
        return near(Q(2), -1, -(4 * a.bits + 40))
    if x < 0 and float(x) ** 2 * 1.4427 > a.bits + 20:
        return near(Q(2), -1, -int(float(x) ** 2 * 1.4427) + 1)
    if x > 1000:
        return ("H", 1, -1)
    return mp_eval(lambda inp: mp.erfc(xm(a, inp)), a,
                   2 * mag(x) + 8)


def f_tgamma(a):
    x = a.x
    if x == 0:
        return ("P", a.xs)
    if is_int(x):
        if x < 0:
            return ("N",)
        if x > 3000:
            return ("H", 1, 1)
        return ("E", Q(math.factorial(int(x) - 1)))
    # Past 4000 either way |tgamma| is beyond 10^12000 or below 10^-12000
    # (beside the poles too: |tgamma(-n + e)| ~ 1 / (n! e)).
    if x > 4000:
        return ("H", 1, 1)
    if x < -4000:
        return ("H", 1 if math.floor(x) % 2 == 0 else -1, -1)
    if log2_abs(x) < -(a.bits + 20):
        return near(1 / x, -1, log2_abs(x) + 2)  # 1/x - gamma
    return mp_eval(lambda inp: mp.gamma(xm(a, inp)), a,
                   2 * mag(x) + 8)


def f_lgamma(a):
    x = a.x
    if x == 0 or (is_int(x) and x < 0):
        return ("P", 1)
    if x == 1 or x == 2:
        return ("Z", 1)

    def compute(inp):
        X = xm(a, inp)
        if x > 0:
            return mp.loggamma(X)
        if x > -10:
            return mp.log(abs(mp.gamma(X)))
        # The reflection: log pi - log |sin(pi x)| - lgamma(1 - x).
        return mp.log(mp.pi) - mp.log(abs(mp.sinpi(X))) - mp.loggamma(1 - X)
    # lgamma is well conditioned for positive x; the reflection costs the
    # bits of |x| below zero.
    return mp_eval(compute, a, 0 if x > 0 else mag(x) + 8)


FUNCTIONS = {
    "exp": f_exp_family(math.e, False),
    "exp2": f_exp_family(2, False),
    "exp10": f_exp_family(10, False),
    "expm1": f_exp_family(math.e, True),
    "exp2m1": f_exp_family(2, True),
    "exp10m1": f_exp_family(10, True),
    "log": f_log_family(math.e, False),
    "log2": f_log_family(2, False),
    "log10": f_log_family(10, False),
    "log1p": f_log_family(math.e, True),
    "log2p1": f_log_family(2, True),
    "log10p1": f_log_family(10, True),
    "sin": f_trig("sin"),
    "cos": f_trig("cos"),
    "tan": f_trig("tan"),
    "sinpi": f_sinpi,
    "cospi": f_cospi,
    "tanpi": f_tanpi,
    "asin": f_asin,
    "acos": f_acos,
    "atan": f_atan,
    "atan2": f_atan2,
    "asinpi": lambda a: f_asin(a, True),
    "acospi": lambda a: f_acos(a, True),
    "atanpi": lambda a: f_atan(a, True),
    "atan2pi": lambda a: f_atan2(a, True),
    "sinh": f_hyper("sinh"),
    "cosh": f_hyper("cosh"),
    "tanh": f_hyper("tanh"),
    "asinh": f_hyper("asinh"),
    "acosh": f_hyper("acosh"),
    "atanh": f_hyper("atanh"),
    "pow": f_pow,
    "pown": f_pown,
    "powr": f_powr,
    "rootn": f_rootn,
    "compound": f_compound,
    "hypot": f_hypot,
    "cbrt": f_cbrt,
    "rsqrt": f_rsqrt,
    "erf": f_erf,
    "erfc": f_erfc,
    "tgamma": f_tgamma,
    "lgamma": f_lgamma,
}


# ---------------------------------------------------------------------------
# The cell of the grid of P + 2 digits that holds an interval.

def grid_step(t, radix, p):
    """The spacing of the grid of p + 2 digits at t > 0, and t's exponent."""
    if radix == 2:
        e = log2_abs(t)
        while Q(2) ** e > t:
            e -= 1
        while Q(2) ** (e + 1) <= t:
            e += 1
        return Q(2) ** (e - (p + 1))
    e = math.floor(log2_abs(t) * math.log10(2))
    while Q(10) ** e > t:
        e -= 1
    while Q(10) ** (e + 1) <= t:
        e += 1
    return Q(10) ** (e - (p + 1))


def cell(r, radix, p):
    """A number inside the grid cell of the open interval R, or None when a
    grid point lies inside it."""
    _, a, b = r
    if a < 0 < b or a == b:
        return None
    if b <= 0:
        c = cell(("I", -b, -a), radix, p)
        return None if c is None else -c
    step = grid_step(a, radix, p)
    k = math.floor(a / step)
    if (k + 1) * step < b:
        return None
    if (k + 1) * step == b and grid_step(b, radix, p) < step:
        pass  # b is the binade's edge: still the cell (k step, b)
    return (k * step + (k + 1) * step) / 2


# ---------------------------------------------------------------------------
# Output.

def hex_text(q):
    """Exact C hexadecimal text of a dyadic rational."""
    s = "-" if q < 0 else ""
    q = abs(q)
    n = q.numerator
    zeros = (n & -n).bit_length() - 1
    e = zeros - (q.denominator.bit_length() - 1)
    return "%s0x%xp%d" % (s, n >> zeros, e)


def special_line(res):
    """The line of a NaN, a pole or an exact zero, which every format writes
    alike; None for a value."""
    kind = res[0]
    if kind == "N":
        return "N"
    if kind in ("P", "Z"):
        return kind + ("+" if res[1] > 0 else "-")
    return None


def binary_line(res, p):
    special = special_line(res)
    if special is not None:
        return special
    kind = res[0]
    if kind == "H":
        return "V %s0x3p%d" % ("-" if res[1] < 0 else "", res[2] * 300000)
    if kind == "E":
        return "V " + hex_text(exact_or_cell(res[1], 2, p))
    c = cell(res, 2, p)
    if c is None:
        raise Skip("no cell")
    return "V " + hex_text(c)


def exact_or_cell(q, radix, p):
    """An exact nonzero rational q itself when it lies on the grid of p + 2
    digits, else a number of its cell (q is then no rounding boundary)."""
    step = grid_step(abs(q), radix, p)
    k = math.floor(abs(q) / step)
    if k * step == abs(q):
        return q
    return sgn(q) * (2 * k + 1) * step / 2


def to_decimal(q):
    """An exact Decimal of a rational finite in radix 10."""
    sign = 1 if q < 0 else 0
    q = abs(q)
    d = q.denominator
    twos = (d & -d).bit_length() - 1
    rest = d >> twos
    fives = round((rest.bit_length() - 1) / math.log2(5))
    while 5 ** fives > rest:
        fives -= 1
    assert 5 ** fives == rest, "not a finite decimal"
    k = max(twos, fives)
    n = q.numerator * (10 ** k // d)
    return decimal.Decimal((sign, tuple(int(c) for c in str(n)), -k))


def decimal_line(res, p):
    special = special_line(res)
    if special is not None:
        return special
    kind = res[0]
    if kind == "H":
        d = decimal.Decimal((1 if res[1] < 0 else 0, (1, 5), res[2] * 300000))
    else:
        if kind == "E":
            q = exact_or_cell(res[1], 10, p)
        else:
            q = cell(res, 10, p)
            if q is None:
                raise Skip("no cell")
        d = to_decimal(q)
    emin, emax = DEC_FORMATS[p]
    out = []
    for rounding in DEC_DIRECTIONS:
        ctx = decimal.Context(prec=p, Emin=emin, Emax=emax, clamp=1,
                              rounding=rounding, traps=[])
        r = ctx.create_decimal(d)
        f = flags_of(ctx)
        if r.is_infinite():
            out.append("inf:%d:%d" % (1 if r.is_signed() else 0, f))
        else:
            sign, digits, exp = r.as_tuple()
            out.append("%d:%s:%d:%d" % (sign, "".join(map(str, digits)), exp, f))
    return "D " + " ".join(out)


def operand(text, radix):
    sign, digits, exp = text.split(":")
    m = int(digits, 16 if radix == 2 else 10)
    e = int(exp)
    q = Q(m) * Q(radix) ** e
    s = -1 if sign == "-" else 1
    return q * s, s


def answer(line):
    radix, p, name, xt, yt, n = line.split()
    radix, p = int(radix), int(p)
    x, xs = operand(xt, radix)
    y, ys = operand(yt, radix)
    a = Args(x, xs, y, ys, int(n), radix, p)
    try:
        res = FUNCTIONS[name](a)
        return binary_line(res, p) if radix == 2 else decimal_line(res, p)
    except Skip as e:
        return "S " + str(e).replace(" ", "_")
    except (ZeroDivisionError, ValueError, OverflowError) as e:
        return "S %s" % type(e).__name__


def answer_chunk(lines):
    return [answer(line) for line in lines]


def main():
    sys.set_int_max_str_digits(0)
    lines = sys.stdin.read().splitlines()
    chunk = 64
    chunks = [lines[i:i + chunk] for i in range(0, len(lines), chunk)]
    workers = max(1, min(15, os.cpu_count() or 1))
    with multiprocessing.Pool(workers) as pool:
        for part in pool.imap(answer_chunk, chunks):
            sys.stdout.write("\n".join(part) + "\n")


if __name__ == "__main__":
    main()
