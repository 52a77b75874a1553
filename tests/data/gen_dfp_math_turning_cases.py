"""Cases for the decimal math functions near their turning points and poles,
from mpmath (Debian's python3-mpmath, run by /usr/bin/python3).

Usage: gen_dfp_math_turning_cases.py WIDTH

Writes lines FUNCTION DIRECTION X 0 RESULT FLAGS (as gen_dfp_math_cases.py)
for operands a few units of the last digit around the points where sin and
cos turn and vanish, where tan has poles, where tgamma and lgamma turn
(x ~ 1.4616 and once between consecutive negative integers), vanish and
have poles, in all five directions: the functions whose enclosures are not
the ends of a monotone piece.  The values come from mpmath with 3p + 40
digits and are rounded once to p digits by Python's decimal.
"""
import decimal
import sys

import mpmath

from decimal_contexts import DIRECTIONS, WIDTHS



def text(d):
    sign, digits, exp = d.as_tuple()
    return "%d:%s:%d" % (sign, int("".join(map(str, digits))), exp)


def flags(ctx):
    f = ctx.flags
    return ((f[decimal.Overflow] and 4) | (f[decimal.Underflow] and 8)
            | (f[decimal.Inexact] and 16))


def around(centre, p, steps=3):
    """The p-digit decimals within STEPS units of the last digit of CENTRE."""
    c = decimal.Context(prec=p).plus(decimal.Decimal(mpmath.nstr(centre, p + 10)))
    unit = decimal.Decimal((0, (1,), c.adjusted() - p + 1))
    return [c + k * unit for k in range(-steps, steps + 1)]


def main():
    width = int(sys.argv[1])
    p, emin, emax = WIDTHS[width]
    mpmath.mp.dps = 3 * p + 40
    pi = mpmath.pi
    points = {
        "sin": [k * pi / 2 for k in (1, 2, 3, 4, 7, 100, 1001)],
        "cos": [k * pi / 2 for k in (1, 2, 3, 5, 8, 99, 1000)],
        "tan": [(k + mpmath.mpf(1) / 2) * pi for k in (0, 1, -2, 50)] + [pi],
        "tgamma": [mpmath.findroot(mpmath.digamma, x0)
                   for x0 in (1.46, -0.5, -1.57, -2.61, -3.63)] + [-1, -2],
        "lgamma": [mpmath.findroot(mpmath.digamma, x0)
                   for x0 in (1.46, -0.5, -1.57, -2.61)] + [1, 2, -3],
    }
    functions = {
        "sin": mpmath.sin, "cos": mpmath.cos, "tan": mpmath.tan,
        "tgamma": mpmath.gamma,
        "lgamma": lambda x: mpmath.log(abs(mpmath.gamma(x))),
    }
    out = []
    for name, centres in points.items():
        for centre in centres:
            for x in around(centre, p):
                if x == x.to_integral_value() and name in ("tgamma", "lgamma"):
                    continue  # the poles and exact zeros themselves
                value = functions[name](mpmath.mpf(str(x)))
                exact = decimal.Decimal(mpmath.nstr(value, p + 30,
                                                    min_fixed=1, max_fixed=0))
                for dname, rounding in DIRECTIONS:
                    ctx = decimal.Context(prec=p, Emin=emin, Emax=emax, clamp=1,
                                          rounding=rounding, traps=[])
                    r = ctx.plus(exact)
                    # The value has more digits than shown: never exact.
                    ctx.flags[decimal.Inexact] = True
                    out.append("%s %s %s 0 %s %d" % (name, dname, x, text(r),
                                                     flags(ctx)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
