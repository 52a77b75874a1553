"""What the decimal oracle scripts share: the decimal formats by width, the
five rounding directions by the names the tests use, and the IEEE flags a
decimal context raised as the library's bit mask."""
import decimal

# Width: (precision, Emin, Emax) of decimal32, decimal64 and decimal128.
WIDTHS = {32: (7, -95, 96), 64: (16, -383, 384), 128: (34, -6143, 6144)}
DIRECTIONS = [("even", decimal.ROUND_HALF_EVEN), ("away", decimal.ROUND_HALF_UP),
              ("zero", decimal.ROUND_DOWN), ("up", decimal.ROUND_CEILING),
              ("down", decimal.ROUND_FLOOR)]


def flags_of(ctx):
    """1 invalid, 2 division by zero, 4 overflow, 8 underflow, 16 inexact."""
    f = ctx.flags
    return int((f[decimal.InvalidOperation] and 1) | (f[decimal.DivisionByZero] and 2)
               | (f[decimal.Overflow] and 4) | (f[decimal.Underflow] and 8)
               | (f[decimal.Inexact] and 16))
