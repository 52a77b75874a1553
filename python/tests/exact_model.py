"""An exact model of rounding to a binary format, written from the
formats' parameters alone (Python fractions): the reference the package's
results are checked against."""
from fractions import Fraction
import math

INF = math.inf


class BinaryFormat:
    """A binary format of precision P (leading bit included), normal
    exponents EMIN..EMAX (1.f x 2^e), subnormals, and what overflow gives
    to nearest: 'inf' (IEEE-like) or 'nan' (float8_e4m3fn).  MAX_SIG_GAP
    ulps are missing from the top of the range (e4m3fn's all-ones code is
    its NaN)."""

    def __init__(self, p, emin, emax, overflow="inf", max_sig_gap=0):
        self.p, self.emin, self.emax = p, emin, emax
        self.overflow = overflow
        ulp_top = Fraction(2) ** (emax - p + 1)
        self.max = (Fraction(2) ** (emax + 1) - ulp_top) - max_sig_gap * ulp_top

    @staticmethod
    def exponent(x):
        """floor(log2(X)) of a positive Fraction, exactly."""
        e = x.numerator.bit_length() - x.denominator.bit_length()
        return e - 1 if Fraction(2) ** e > x else e

    def ulp(self, x, emin=None):
        emin = self.emin if emin is None else emin
        return Fraction(2) ** (max(emin, self.exponent(x)) - self.p + 1)

    def round(self, x, direction):
        """X (a Fraction) rounded in DIRECTION ('even', 'away', 'zero',
        'up', 'down'): the value (a Fraction, +-INF or 'nan') and the flags
        (tininess after rounding)."""
        if x == 0:
            return x, set()
        sign = -1 if x < 0 else 1
        a = abs(x)
        return self._round(sign, a, direction, self.ulp(a))

    def _round(self, sign, a, direction, u, check_tiny=True):
        x = sign * a
        lo = (a // u) * u
        hi = lo + u
        if lo == a:
            r = a
        else:
            mid = lo + u / 2
            if direction == "even":
                r = lo if a < mid or (a == mid and (lo / u) % 2 == 0) else hi
            elif direction == "away":
                r = lo if a < mid else hi
            elif direction == "zero":
                r = lo
            elif direction == "up":
                r = hi if sign > 0 else lo
            else:
                r = lo if sign > 0 else hi
        flags = set() if r == a else {"inexact"}
        if r > self.max:
            towards_zero = (direction == "zero" or
                            (direction == "up" and sign < 0) or
                            (direction == "down" and sign > 0))
            flags |= {"overflow", "inexact"}
            if towards_zero:
                return sign * self.max, flags
            return ("nan" if self.overflow == "nan" else sign * INF), flags
        # Tiny after rounding: the value rounded with unbounded exponent
        # lies below the smallest normal.
        if check_tiny and r != a and a < Fraction(2) ** self.emin:
            unbounded = self._round(sign, a, direction,
                                    self.ulp(a, self.exponent(a)),
                                    check_tiny=False)[0]
            if abs(unbounded) < Fraction(2) ** self.emin:
                flags.add("underflow")
        return sign * r, flags
