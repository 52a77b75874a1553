#!/usr/bin/env python3
"""Writes decimal_neighbours.txt: for each decimal interchange format, values
x (boundaries and random, seed 19005) with nextUp(x), nextDown(x) and the
spacing above |x| as Python's decimal module computes them in a context with
the format's precision and exponent range.  One line per case:
    FORMAT X NEXTUP NEXTDOWN ULP
Run from this directory: python3 gen_decimal_neighbours.py"""
import random
from decimal import Context, Decimal, localcontext

FORMATS = [("decimal_single", 7, 96), ("decimal_double", 16, 384),
           ("decimal_quad", 34, 6144)]


def cases(rng, p, emax):
    emin = 1 - emax
    etiny = emin - p + 1
    etop = emax - p + 1
    def make(c, q):
        return Decimal(f"{c}E{q}")
    tops = [make(10 ** p - 1, etop), make(1, emin), make(1, etiny),
            make(10 ** (p - 1), etiny), make(1, 0), make(10, 0),
            make(10 ** p - 1, 0), make(0, 0), Decimal("Infinity"),
            make(10 ** p - 1, emin - p + 1)]
    out = []
    for t in tops:
        out += [t, t.copy_negate()]
    for _ in range(300):
        digits = rng.randint(1, p)
        c = rng.randrange(10 ** (digits - 1), 10 ** digits)
        q = rng.choice([rng.randint(etiny, etop), rng.randint(etiny, etiny + p),
                        rng.randint(-p, p), rng.randint(etop - p, etop)])
        out.append(Decimal((rng.randint(0, 1), tuple(map(int, str(c))), q)))
    return out


def main():
    rng = random.Random(19005)
    lines = []
    for name, p, emax in FORMATS:
        ctx = Context(prec=p, Emax=emax, Emin=1 - emax, clamp=1)
        wide = Context(prec=p, Emax=emax + 10, Emin=1 - emax, clamp=0)
        exact = Context(prec=20000, Emax=10 ** 6, Emin=-(10 ** 6))
        for x in cases(rng, p, emax):
            up, down = ctx.next_plus(x), ctx.next_minus(x)
            if x.is_infinite():
                ulp = Decimal("Infinity")
            else:
                a = x.copy_abs()
                ulp = exact.subtract(wide.next_plus(a), a)
            lines.append(f"{name} {x} {up} {down} {ulp}")
    with open("decimal_neighbours.txt", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
