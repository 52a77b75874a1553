#!/usr/bin/env python3
"""Cases for the decimal module, computed with Python's decimal module.

Usage: gen_dfp_cases.py SEED COUNT [WIDTH]

Writes COUNT random cases per operation and width (32, 64, 128, or only
WIDTH) to stdout,
one per line, fields separated by single spaces.  Decimal values are written
as BID images in hexadecimal; results of arithmetic also carry their DPD
image.  The images are encoded here from the value's sign, coefficient and
exponent, independently of the module under test.

  add|sub|mul|div W A B BID DPD   A op B in the IEEE context of width W
  cmp W A B C                     C = -1, 0, 1, or u when unordered
  tod W A D                       D = image of the nearest double
  fromd W D R                     R = the double D rounded to width W
  fromb W S E R                   R = S * 2^(E - 160) rounded to width W, S a
                                  160-bit significand in hexadecimal
  tob W A S E                     A as a binary value: 160 bits S truncated,
                                  bit 0 set when bits were lost, exponent E
  tin W R TEXT                    R = TEXT read in width W
  tout W A N CROP TEXT            TEXT = A printed with N digits
"""

import decimal
import random
import struct
import sys
from decimal import Decimal

PARAMS = {  # width: (digits, Emax, Emin, exponent bits of the BID image)
    32: (7, 96, -95),
    64: (16, 384, -383),
    128: (34, 6144, -6143),
}


def context(w):
    p, emax, emin = PARAMS[w]
    ctx = decimal.Context(prec=p, Emax=emax, Emin=emin, clamp=1,
                          rounding=decimal.ROUND_HALF_EVEN, traps=[])
    return ctx


def etiny(w):
    p, _, emin = PARAMS[w]
    return emin - p + 1


def etop(w):
    p, emax, _ = PARAMS[w]
    return emax - p + 1


def bias(w):
    return {32: 101, 64: 398, 128: 6176}[w]


def ebits(w):
    return {32: 8, 64: 10, 128: 14}[w]


def fields(d):
    """(sign, kind, coefficient, exponent) of a Decimal."""
    t = d.as_tuple()
    coeff = int(''.join(map(str, t.digits))) if t.digits else 0
    if d.is_nan():
        return t.sign, 'sNaN' if d.is_snan() else 'NaN', coeff, 0
    if d.is_infinite():
        return t.sign, 'Inf', 0, 0
    return t.sign, 'fin', coeff, t.exponent


def special_top(kind):
    return {'Inf': 0b11110, 'NaN': 0b11111, 'sNaN': 0b11111}[kind]


def encode_bid(d, w):
    sign, kind, coeff, exp = fields(d)
    top = sign << (w - 1)
    if kind != 'fin':
        word = top | special_top(kind) << (w - 6)
        if kind == 'sNaN':
            word |= 1 << (w - 7)
        return word | coeff
    e = exp + bias(w)
    tbits = w - 1 - ebits(w)  # coefficient bits of the first form
    if coeff < 1 << tbits:
        return top | e << tbits | coeff
    return (top | 0b11 << (w - 3) | e << (tbits - 2)
            | (coeff & ((1 << (tbits - 2)) - 1)))


def declet(d3):
    a, b, c, dd = (d3 // 100 >> 3) & 1, (d3 // 100 >> 2) & 1, (d3 // 100 >> 1) & 1, d3 // 100 & 1
    x = d3 // 10 % 10
    e, f, g, h = (x >> 3) & 1, (x >> 2) & 1, (x >> 1) & 1, x & 1
    y = d3 % 10
    i, j, k, m = (y >> 3) & 1, (y >> 2) & 1, (y >> 1) & 1, y & 1
    table = {
        (0, 0, 0): (b, c, dd, f, g, h, 0, j, k, m),
        (0, 0, 1): (b, c, dd, f, g, h, 1, 0, 0, m),
        (0, 1, 0): (b, c, dd, j, k, h, 1, 0, 1, m),
        (1, 0, 0): (j, k, dd, f, g, h, 1, 1, 0, m),
        (1, 1, 0): (j, k, dd, 0, 0, h, 1, 1, 1, m),
        (1, 0, 1): (f, g, dd, 0, 1, h, 1, 1, 1, m),
        (0, 1, 1): (b, c, dd, 1, 0, h, 1, 1, 1, m),
        (1, 1, 1): (0, 0, dd, 1, 1, h, 1, 1, 1, m),
    }
    bits = table[(a, e, i)]
    v = 0
    for bit in bits:
        v = v << 1 | bit
    return v


DECLETS = [declet(n) for n in range(1000)]


def encode_dpd(d, w):
    sign, kind, coeff, exp = fields(d)
    p = PARAMS[w][0]
    ndecl = (p - 1) // 3
    cont = 0
    for n in range(ndecl):
        cont |= DECLETS[coeff // 10 ** (3 * n) % 1000] << (10 * n)
    top = sign << (w - 1)
    if kind != 'fin':
        word = top | special_top(kind) << (w - 6)
        if kind == 'sNaN':
            word |= 1 << (w - 7)
        return word | cont
    lead = coeff // 10 ** (p - 1)
    e = exp + bias(w)
    econt_bits = ebits(w) - 2
    if lead < 8:
        comb = (e >> econt_bits) << 3 | lead
    else:
        comb = 0b11 << 3 | (e >> econt_bits) << 1 | (lead & 1)
    return (top | comb << (w - 6) | (e & ((1 << econt_bits) - 1)) << (10 * ndecl)
            | cont)


def hexw(v, w):
    return '%0*x' % (w // 4, v)


def rand_finite(w, near=None):
    p = PARAMS[w][0]
    nd = random.randint(1, p)
    coeff = random.randrange(10 ** (nd - 1), 10 ** nd)
    r = random.random()
    if near is not None and r < 0.5:
        exp = near + random.randint(-p - 2, p + 2)
    elif r < 0.65:
        exp = random.randint(etiny(w), etop(w))
    elif r < 0.85:
        exp = random.randint(-p - 3, 3)
    elif r < 0.92:
        exp = etiny(w) + random.randint(0, p + 2)
    else:
        exp = etop(w) - random.randint(0, p + 2)
    exp = max(etiny(w), min(etop(w), exp))
    return Decimal((random.randint(0, 1), tuple(map(int, str(coeff))), exp))


def rand_value(w, near=None, specials=True):
    r = random.random()
    sign = random.randint(0, 1)
    if specials:
        if r < 0.02:
            return Decimal((sign, (), 'F'))
        if r < 0.035:
            return Decimal(('-' if sign else '') + 'NaN' + str(random.randint(0, 999)))
        if r < 0.045:
            return Decimal(('-' if sign else '') + 'sNaN' + str(random.randint(0, 999)))
        if r < 0.09:
            exp = random.randint(etiny(w), etop(w)) if r < 0.06 else 0
            return Decimal((sign, (0,), exp))
    return rand_finite(w, near)


def rand_double():
    r = random.random()
    if r < 0.4:
        bits = random.getrandbits(64)
        x = struct.unpack('<d', struct.pack('<Q', bits))[0]
        if x != x:
            x = 1.5
        return x
    if r < 0.6:
        return random.randint(-2 ** 60, 2 ** 60) / 2.0 ** random.randint(0, 70)
    if r < 0.8:
        return float(random.randint(-10 ** 7, 10 ** 7)) * 10.0 ** random.randint(-30, 30)
    if r < 0.9:
        # Subnormal doubles and their neighbours.
        bits = random.getrandbits(53) | (random.randint(0, 1) << 63)
        return struct.unpack('<d', struct.pack('<Q', bits))[0]
    return random.choice([0.0, -0.0, 1.0, 0.1, 0.5, 1e308, 5e-324, float('inf'),
                          -float('inf'), 2.0 ** 1023, 123456789.0])


def dbits(x):
    return '%016x' % struct.unpack('<Q', struct.pack('<d', x))[0]


def rand_text(w):
    p = PARAMS[w][0]
    maxd = 45
    s = random.choice(['', '', '-', '+'])
    lead = '0' * random.choice([0, 0, 0, 1, 3])
    nd = random.randint(1, maxd)
    digits = ''.join(random.choice('0123456789') for _ in range(nd))
    if random.random() < 0.2:
        # Just off a tie of width w, decided by a digit past the 34th.
        tail = random.choice(['5' + '0' * 30 + random.choice('0123456789'),
                              '4' + '9' * 30 + random.choice('56789'),
                              '5' * random.randint(1, 3) + '0' * 25])
        digits = str(random.randint(10 ** (p - 1), 10 ** p - 1)) + tail
    elif random.random() < 0.3:
        digits = digits[:random.randint(1, nd)] + '0' * random.randint(0, 5)
        digits = digits[:maxd]
    point = random.randint(0, len(digits))
    body = lead + digits[:point] + '.' + digits[point:] if random.random() < 0.7 else lead + digits
    if body.startswith('.') and random.random() < 0.5:
        body = '0' + body
    if body == '.':
        body = '0.'
    r = random.random()
    if r < 0.6:
        emax = PARAMS[w][1]
        e = random.randint(-emax - p - 10, emax + 10)
        if random.random() < 0.5:
            e = random.randint(-p - 5, p + 5)
        es = str(abs(e))
        if random.random() < 0.2:
            es = '0' + es
        sign = '-' if e < 0 else random.choice(['', '+'])
        body += random.choice('eE') + sign + es
    return s + body


def fmt_text(d, n, crop):
    sign, kind, coeff, exp = fields(d)
    k = len(str(coeff))
    if n == 0:
        n = k
    c = decimal.Context(prec=n, rounding=decimal.ROUND_HALF_EVEN,
                        Emax=10 ** 6, Emin=-10 ** 6, traps=[])
    v = c.plus(d.copy_abs())
    t = v.as_tuple()
    digits = ''.join(map(str, t.digits))
    dec_exp = t.exponent + len(digits) - 1
    digits = (digits + '0' * n)[:n]
    text = digits[0] + '.' + digits[1:]
    if crop:
        while len(text) > 3 and text.endswith('0'):
            text = text[:-1]
    return ('-' if d.is_signed() else '') + text + 'e%+d' % dec_exp


def main():
    if hasattr(sys, 'set_int_max_str_digits'):
        sys.set_int_max_str_digits(0)  # exact values run to 15000 digits
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    widths = (int(sys.argv[3]),) if len(sys.argv) > 3 else (32, 64, 128)
    random.seed(seed * 1000 + sum(widths))
    out = sys.stdout
    ops = {'add': 'add', 'sub': 'subtract', 'mul': 'multiply', 'div': 'divide'}
    for w in widths:
        ctx = context(w)
        for name, method in ops.items():
            for _ in range(count):
                a = rand_value(w)
                near = a.as_tuple().exponent if a.is_finite() else None
                b = rand_value(w, near)
                r = getattr(ctx, method)(a, b)
                out.write('%s %d %s %s %s %s\n' % (
                    name, w, hexw(encode_bid(a, w), w), hexw(encode_bid(b, w), w),
                    hexw(encode_bid(r, w), w), hexw(encode_dpd(r, w), w)))
        for _ in range(count):
            a = rand_value(w)
            near = a.as_tuple().exponent if a.is_finite() else None
            b = rand_value(w, near) if random.random() < 0.9 else a
            c = ctx.compare(a, b)
            res = 'u' if c.is_nan() else str(int(c))
            out.write('cmp %d %s %s %s\n' % (w, hexw(encode_bid(a, w), w),
                                             hexw(encode_bid(b, w), w), res))
        for _ in range(count):
            a = rand_value(w, specials=False) if random.random() < 0.95 else \
                Decimal(random.choice(['Inf', '-Inf', '0', '-0E+5']))
            out.write('tod %d %s %s\n' % (w, hexw(encode_bid(a, w), w),
                                          dbits(float(a))))
        for _ in range(count):
            x = rand_double()
            r = ctx.create_decimal_from_float(x)
            out.write('fromd %d %s %s\n' % (w, dbits(x), hexw(encode_bid(r, w), w)))
        for _ in range(count):
            sig = random.getrandbits(159) | 1 << 159
            if random.random() < 0.3:
                sig &= ~((1 << random.randint(0, 159)) - 1)
            span = 3.33 * (PARAMS[w][1] + PARAMS[w][0] + 5)
            e = random.randint(-int(span), int(span))
            # The exact value with the fewest digits, as Decimal.from_float
            # writes a double.
            k = e - 160
            while k < 0 and sig % 2 == 0:
                sig //= 2
                k += 1
            big = decimal.Context(prec=decimal.MAX_PREC, Emax=decimal.MAX_EMAX,
                                  Emin=decimal.MIN_EMIN, traps=[])
            if k >= 0:
                exact = big.multiply(Decimal(sig), big.power(Decimal(2), k))
            else:
                exact = big.multiply(Decimal(sig), big.power(Decimal(5), -k))
                exact = exact.scaleb(k, big)
            sig <<= k - (e - 160)
            if random.random() < 0.5:
                exact = exact.copy_negate()
            r = ctx.create_decimal(exact)
            out.write('fromb %d %s%040x %d %s\n' % (w, '-' if exact < 0 else '', sig, e,
                                                 hexw(encode_bid(r, w), w)))
        for _ in range(count):
            a = rand_value(w, specials=False)
            if a.is_zero():
                a = Decimal(7)
            sign, kind, coeff, q = fields(a)
            num, den = coeff * 10 ** max(q, 0), 10 ** max(-q, 0)
            e = num.bit_length() - den.bit_length()
            while num >= den << e if e >= 0 else num << -e >= den:
                e += 1
            while (num < den << (e - 1)) if e >= 1 else (num << (1 - e) < den):
                e -= 1
            shift = 160 - e
            n2, d2 = (num << shift, den) if shift >= 0 else (num, den << -shift)
            m, rem = divmod(n2, d2)
            assert 1 << 159 <= m < 1 << 160
            if rem:
                m |= 1
            out.write('tob %d %s %040x %d\n' % (w, hexw(encode_bid(a, w), w), m, e))
        for _ in range(count):
            t = rand_text(w)
            r = ctx.create_decimal(t)
            out.write('tin %d %s %s\n' % (w, hexw(encode_bid(r, w), w), t))
        for _ in range(count):
            a = rand_value(w, specials=False)
            if a.is_zero():
                a = Decimal(1)
            n = random.randint(0, PARAMS[w][0] + 2)
            crop = random.randint(0, 1)
            out.write('tout %d %s %d %d %s\n' % (w, hexw(encode_bid(a, w), w), n,
                                                crop, fmt_text(a, n, crop)))


if __name__ == '__main__':
    main()
