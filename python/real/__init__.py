"""real: every floating-point format of the real library, exact, in every
rounding direction, with the IEEE flags.

    >>> import real
    >>> x = real.value(0.1, "bfloat16")
    >>> x
    real.value('0.1', 'bfloat16')
    >>> hex(x.image), x.bits, x.flags
    ('0x3dcd', '0011110111001101', {'inexact'})
    >>> real.format("float8_e4m3fn").finfo.max
    Fraction(448, 1)

Values carry their format; arithmetic between values rounds once to the
left operand's format in the rounding direction of the current context
(`with real.context(rounding="down"): ...`), and every result remembers the
flags its own operation raised.  Python numbers mix in by their exact value.
"""
import fractions
import html
import math
import threading

from . import _real

__all__ = ["formats", "format", "value", "context", "Format", "FInfo",
           "Value", "Context", "ROUNDINGS", "FLAGS"]

Fraction = fractions.Fraction

# Rounding directions by name, with the spellings people use.
ROUNDINGS = {
    "even": 0, "ties_to_even": 0, "nearest": 0, "nearest_even": 0,
    "away": 1, "ties_to_away": 1, "nearest_away": 1,
    "zero": 2, "toward_zero": 2, "towards_zero": 2, "truncate": 2,
    "up": 3, "upward": 3, "toward_positive": 3, "ceiling": 3,
    "down": 4, "downward": 4, "toward_negative": 4, "floor": 4,
    # The P3109 modes: round to odd and the three stochastic roundings.
    "odd": 5, "to_odd": 5,
    "stochastic_a": 6, "stochastic-a": 6, "stochastic_b": 7,
    "stochastic-b": 7, "stochastic_c": 8, "stochastic-c": 8,
}
_ROUNDING_NAMES = ["even", "away", "zero", "up", "down", "odd",
                   "stochastic_a", "stochastic_b", "stochastic_c"]
_SATURATIONS = {"none": 0, None: 0, "finite": 1, "propagate": 2}

# The IEEE exception flags, as the names in Value.flags and Context.flags.
FLAGS = {
    "invalid": _real.INVALID,
    "division_by_zero": _real.DIVISION_BY_ZERO,
    "overflow": _real.OVERFLOW,
    "underflow": _real.UNDERFLOW,
    "inexact": _real.INEXACT,
}

# Other names of the catalogue's formats (the tool's aliases).
ALIASES = {
    "half": "ieee_half", "float16": "ieee_half", "fp16": "ieee_half",
    "binary16": "ieee_half", "single": "ieee_single", "float": "ieee_single",
    "float32": "ieee_single", "fp32": "ieee_single", "binary32": "ieee_single",
    "double": "ieee_double", "float64": "ieee_double", "fp64": "ieee_double",
    "binary64": "ieee_double", "quad": "ieee_quad", "float128": "ieee_quad",
    "binary128": "ieee_quad", "x87": "ieee_extended_intel_96",
    "bf16": "bfloat16", "e5m2": "float8_e5m2", "fp8_e5m2": "float8_e5m2",
    "e4m3": "float8_e4m3fn", "fp8_e4m3": "float8_e4m3fn",
    "e4m3fn": "float8_e4m3fn", "e3m4": "float8_e3m4",
    "e4m3fnuz": "float8_e4m3fnuz", "e5m2fnuz": "float8_e5m2fnuz",
    "e4m3b11fnuz": "float8_e4m3b11fnuz", "e8m0": "float8_e8m0fnu",
    "fp6_e3m2": "float6_e3m2fn", "e3m2": "float6_e3m2fn",
    "fp6_e2m3": "float6_e2m3fn", "e2m3": "float6_e2m3fn",
    "fp4": "float4_e2m1fn", "fp4_e2m1": "float4_e2m1fn",
    "e2m1": "float4_e2m1fn", "decimal32": "decimal_single",
    "decimal64": "decimal_double", "decimal128": "decimal_quad",
}


def formats():
    """The names of every format of the catalogue, in catalogue order."""
    return list(_real.catalogue())


class FInfo:
    """The exact limits of a format, in the manner of numpy.finfo: each is a
    Fraction, and the float attributes hold the value as a Python float
    where that is exact (None otherwise)."""

    def __init__(self, fmt):
        self._values = {which: Value(fmt._h.extreme(which), 0)
                        for which in ("max", "min_normal", "min_subnormal",
                                      "eps")}
        self.max = self._values["max"].fraction
        self.min_normal = self._values["min_normal"].fraction
        self.min_subnormal = (self._values["min_subnormal"].fraction
                              if fmt.has_subnormals else None)
        self.eps = self._values["eps"].fraction
        self.bias = fmt.bias
        self.precision = fmt.precision
        self.bits = fmt.image_bits
        self.widths = fmt.widths

    @staticmethod
    def _float(q):
        if q is None:
            return None
        f = float(q)
        return f if Fraction(f) == q else None

    @property
    def max_float(self):
        return self._float(self.max)

    @property
    def min_normal_float(self):
        return self._float(self.min_normal)

    @property
    def min_subnormal_float(self):
        return self._float(self.min_subnormal)

    @property
    def eps_float(self):
        return self._float(self.eps)

    def __repr__(self):
        # The shortest texts: the exact values can have millions of digits.
        def text(which):
            if which == "min_subnormal" and self.min_subnormal is None:
                return "None"
            return self._values[which]._short_text()
        return (f"FInfo(max={text('max')}, min_normal={text('min_normal')}, "
                f"min_subnormal={text('min_subnormal')}, eps={text('eps')}, "
                f"bias={self.bias}, widths={self.widths})")


class Format:
    """A format of the library: its parameters and exact limits."""

    def __init__(self, handle):
        self._h = handle

    name = property(lambda self: self._h.name)
    radix = property(lambda self: self._h.radix)
    precision = property(lambda self: self._h.precision)
    emin = property(lambda self: self._h.emin)
    emax = property(lambda self: self._h.emax)
    image_bits = property(lambda self: self._h.image_bits)
    has_infinities = property(lambda self: self._h.has_infinities)
    has_nans = property(lambda self: self._h.has_nans)
    has_subnormals = property(lambda self: self._h.has_subnormals)
    has_signed_zero = property(lambda self: self._h.has_signed_zero)
    has_sign = property(lambda self: self._h.has_sign)

    @property
    def widths(self):
        """The bit fields of the image of 1: {name: width}, most significant
        first (for decimal formats in their current encoding)."""
        one = value(1, self)
        out = {}
        for name, hi, lo in one._h.fields():
            out[name] = out.get(name, 0) + hi - lo + 1
        return out

    @property
    def bias(self):
        """The exponent bias: the exponent field of the image of 1, so that a
        normal value is 1.f x 2^(field - bias); None where the image has no
        single exponent field (decimal, double-double, the internal
        format)."""
        if self.radix != 2 or self.name in ("ibm_extended", "mips_extended",
                                            "real_internal"):
            return None
        field = value(1, self).field("exponent")
        return field

    @property
    def finfo(self):
        return FInfo(self)

    def __eq__(self, other):
        return isinstance(other, Format) and self._h == other._h

    def __hash__(self):
        return hash(self._h)

    def __repr__(self):
        return f"real.format({self.name!r})"


def format(name):
    """The format named NAME (the catalogue's names, any case, and the
    common aliases such as "bf16", "e4m3", "fp16")."""
    if isinstance(name, Format):
        return name
    key = str(name).strip().lower()
    key = ALIASES.get(key, key)
    try:
        return Format(_real.format_by_name(key))
    except KeyError:
        import difflib
        near = difflib.get_close_matches(key, formats() + list(ALIASES), 3)
        hint = f"; did you mean {', '.join(near)}?" if near else ""
        raise KeyError(f"unknown format {name!r}{hint}") from None


class Context:
    """A rounding direction, a tininess rule and the flags raised so far.

    Used as a context manager it becomes the current context of its thread
    for the operations inside:

        with real.context(rounding="down") as ctx:
            y = x * x
        ctx.flags   # {'inexact'}
    """

    def __init__(self, rounding="even", tininess="after", saturation="none",
                 random_bits=None):
        self._c = _real.Context()
        self.rounding = rounding
        self.tininess = tininess
        self.saturation = saturation
        if random_bits is not None:
            self.random_bits = random_bits

    @property
    def saturation(self):
        return ["none", "finite", "propagate"][self._c.saturation]

    @saturation.setter
    def saturation(self, name):
        if name not in _SATURATIONS:
            raise ValueError("saturation is 'none', 'finite' or 'propagate'")
        self._c.saturation = _SATURATIONS[name]

    @property
    def random_bits(self):
        """The stochastic roundings' draw, (N, R): N bits of value R."""
        return self._random_bits

    @random_bits.setter
    def random_bits(self, bits):
        n, r = bits
        self._c.set_random_bits(int(n), int(r))
        self._random_bits = (int(n), int(r))

    @property
    def rounding(self):
        return _ROUNDING_NAMES[self._c.rounding]

    @rounding.setter
    def rounding(self, name):
        self._c.rounding = _rounding_number(name)

    @property
    def tininess(self):
        return "before" if self._c.tininess_before_rounding else "after"

    @tininess.setter
    def tininess(self, rule):
        if rule not in ("before", "after"):
            raise ValueError("tininess is 'before' or 'after' rounding")
        self._c.tininess_before_rounding = rule == "before"

    @property
    def flags(self):
        return _flag_names(self._c.flags)

    def clear(self):
        self._c.clear()

    def __enter__(self):
        _stack().append(self)
        return self

    def __exit__(self, *exc):
        _stack().pop()
        return False

    def __repr__(self):
        return (f"real.context(rounding={self.rounding!r}, "
                f"flags={sorted(self.flags)})")


def context(rounding="even", tininess="after", saturation="none",
            random_bits=None):
    """A new context (see Context)."""
    return Context(rounding, tininess, saturation, random_bits)


_local = threading.local()


def _stack():
    s = getattr(_local, "stack", None)
    if s is None:
        s = _local.stack = [Context()]
    return s


def _current(rounding=None):
    """The context an operation runs in: the current one, or a one-off
    context in ROUNDING whose flags also go to the current one."""
    return _stack()[-1]


def _rounding_number(name):
    if isinstance(name, int) and 0 <= name <= 8:
        return name
    try:
        return ROUNDINGS[str(name).lower()]
    except KeyError:
        raise ValueError(f"unknown rounding {name!r}; use one of "
                         f"{', '.join(_ROUNDING_NAMES)}") from None


def _flag_names(bits):
    return {name for name, bit in FLAGS.items() if bits & bit}


def _run(rounding, op):
    """Runs OP(ctx) in the current context, or in ROUNDING when given (the
    flags still reach the current context); returns Value."""
    ctx = _current()
    if rounding is None:
        h, flags = op(ctx._c)
        return Value(h, flags)
    saved = ctx._c.rounding
    ctx._c.rounding = _rounding_number(rounding)
    try:
        h, flags = op(ctx._c)
    finally:
        ctx._c.rounding = saved
    return Value(h, flags)


_INTERNAL = None


def _dyadic_text(q):
    """The C hexadecimal text of Q when its denominator is a power of two
    (exact whatever the size: no decimal conversion of big integers), else
    None."""
    num, den = q.numerator, q.denominator
    if den & (den - 1):
        return None
    sign = "-" if num < 0 else ""
    return f"{sign}{hex(abs(num))}p-{den.bit_length() - 1}"


def _decimal_text(q):
    """Decimal text of Q, exact, when its denominator divides a power of
    ten (the coefficient and an exponent, so that no big integer is turned
    into thousands of digits for a value with trailing zeros), else None."""
    num, den = q.numerator, q.denominator
    twos = (den & -den).bit_length() - 1
    rest, fives = den >> twos, 0
    while rest % 5 == 0:
        rest //= 5
        fives += 1
    if rest != 1:
        return None
    k = max(twos, fives)
    m = num * 10 ** k // den
    exp = -k
    while m and m % 10 == 0:
        step = 1
        while m % 10 ** (2 * step) == 0:
            step *= 2
        m //= 10 ** step
        exp += step
    return f"{m}e{exp}"


def _exact_operand(x):
    """X (a Python number or a Value) as a Value holding it exactly."""
    global _INTERNAL
    if isinstance(x, Value):
        return x
    if _INTERNAL is None:
        _INTERNAL = _real.format_by_name("real_internal")
    ctx = _real.Context()
    if isinstance(x, bool):
        x = int(x)
    if isinstance(x, float):
        h, _ = _real.from_double(ctx, _INTERNAL, x)
        return Value(h, 0)
    if isinstance(x, (int, Fraction)):
        text = _dyadic_text(Fraction(x))
        if text is not None:
            h, flags = _real.from_text(ctx, _INTERNAL, text)
            if not flags & (_real.INEXACT | _real.OVERFLOW):
                return Value(h, 0)
        raise OverflowError(f"{x} is not held exactly by real_internal")
    raise TypeError(f"cannot use {type(x).__name__} as an exact operand")


def value(x, fmt="ieee_double", rounding=None):
    """X rounded once to FMT: X a string (decimal, C hexadecimal, inf, nan,
    snan), an int, a float (its exact value), a Fraction or a Value.  The
    rounding is the current context's unless ROUNDING names one."""
    f = format(fmt)._h
    if isinstance(x, str):
        return _run(rounding, lambda c: _real.from_text(c, f, x))
    if isinstance(x, (int, Fraction)) and not isinstance(x, bool):
        q = Fraction(x)
        text = _decimal_text(q) if f.radix == 10 else _dyadic_text(q)
        if text is not None:
            return _run(rounding, lambda c: _real.from_text(c, f, text))
        # p/q rounded once: both exact at 160 bits, one rounded division.
        num, den = _exact_operand(x.numerator), _exact_operand(x.denominator)
        return _run(rounding,
                    lambda c: _real.binary(c, f, "divide", num._h, den._h))
    if hasattr(x, "dtype") and hasattr(x, "item"):  # numpy scalars
        x = x.item()
    if isinstance(x, float):
        return _run(rounding, lambda c: _real.from_double(c, f, x))
    src = _exact_operand(x)
    return _run(rounding, lambda c: _real.unary(c, f, "convert", src._h))


_FIELD_COLOURS = {"sign": "#d33", "exponent": "#2a2", "fraction": "#26c",
                  "integer bit": "#a6a", "combination": "#2a2",
                  "coefficient": "#26c"}


class Value:
    """A value of a format, with the flags of the operation that made it."""

    __slots__ = ("_h", "_flags")

    def __init__(self, handle, flags):
        self._h = handle
        self._flags = flags

    @property
    def format(self):
        return Format(self._h.format)

    @property
    def flags(self):
        """The IEEE flags the operation that made this value raised."""
        return _flag_names(self._flags)

    @property
    def image(self):
        """The image as an unsigned integer."""
        n = 0
        for w in self._h.image_words():
            n = (n << 32) | w
        return n

    @property
    def bits(self):
        """The image as a string of 0 and 1, most significant bit first."""
        return format_bits(self.image, self.format.image_bits)

    @property
    def fields(self):
        """The image's bit fields, most significant first: a list of
        (name, bits) pairs."""
        bits, width = self.image, self.format.image_bits
        return [(name, format_bits(bits >> lo & ((1 << (hi - lo + 1)) - 1),
                                   hi - lo + 1))
                for name, hi, lo in self._h.fields()]

    def field(self, name):
        """The value of the field NAME as an integer (pieces joined)."""
        n = 0
        for fname, hi, lo in self._h.fields():
            if fname == name:
                n = (n << (hi - lo + 1)) | (
                    self.image >> lo & ((1 << (hi - lo + 1)) - 1))
        return n

    @staticmethod
    def from_image(image, fmt):
        """The value whose image in FMT is the integer IMAGE."""
        f = format(fmt)
        words = [(image >> (32 * i)) & 0xFFFFFFFF
                 for i in reversed(range(f._h.image_words))]
        return Value(_real.from_image(f._h, words), 0)

    # Classification.
    is_nan = property(lambda self: self._h.is_nan)
    is_signalling = property(lambda self: self._h.is_signalling)
    is_inf = property(lambda self: self._h.is_inf)
    is_zero = property(lambda self: self._h.is_zero)
    is_negative = property(lambda self: self._h.is_negative)

    @property
    def is_finite(self):
        return not (self.is_nan or self.is_inf)

    @property
    def fraction(self):
        """The exact value as a Fraction (ValueError for NaNs and
        infinities)."""
        if not self.is_finite:
            raise ValueError(f"{self.shortest()} has no exact rational value")
        cl, sign, decimal, exp, sig = self._h.parts()
        if cl == 0:
            return Fraction(0)
        if decimal:
            q = abs(Fraction(self._h.exact(False)))
        else:
            m = 0
            for w in sig:
                m = (m << 32) | w
            e = exp - 160
            q = Fraction(m * 2 ** e) if e >= 0 else Fraction(m, 2 ** -e)
        return -q if sign else q

    def __float__(self):
        if self.is_nan:
            return -math.nan if self.is_negative else math.nan
        if self.is_inf:
            return -math.inf if self.is_negative else math.inf
        if self.is_zero:
            return -0.0 if self.is_negative else 0.0
        d = value(self, "ieee_double", rounding="even")
        return float(d.fraction) if d.is_finite else float(d)

    def shortest(self, positional=True):
        """The shortest text that reads back to this image."""
        return self._h.shortest(positional)

    def exact(self, positional=True):
        """Every digit of the exact value."""
        return self._h.exact(positional)

    def hex(self):
        """C's %a text ("0x1.99ap-4")."""
        return self._h.c_hex()

    def _short_text(self):
        """The shortest text, or for a value whose text would run to
        thousands of digits (the extremes of real_internal) its first 21
        digits and an ellipsis."""
        prefix, cut = self._h.exact_prefix(22)
        if not cut:
            return self.shortest(False)
        mantissa, _, exponent = prefix.partition("e")
        return f"{mantissa[:-1]}...e{exponent}"

    __str__ = shortest

    def __repr__(self):
        return f"real.value({self.shortest()!r}, {self.format.name!r})"

    def _repr_html_(self):
        spans = []
        for name, bits in self.fields:
            colour = _FIELD_COLOURS.get(name, "#888")
            spans.append(f'<span title="{html.escape(name)}" '
                         f'style="color:{colour}">{bits}</span>')
        return (f'<code>{" ".join(spans)}</code> '
                f"{html.escape(self.format.name)} "
                f"{html.escape(self.shortest())}")

    # Neighbours.
    def next_up(self):
        return self._unary("nextup")

    def next_down(self):
        return self._unary("nextdown")

    def sqrt(self):
        return self._unary("sqrt")

    def _unary(self, op, rounding=None):
        f = self._h.format
        return _run(rounding, lambda c: _real.unary(c, f, op, self._h))

    def _binary(self, op, other, swap=False):
        try:
            b = _exact_operand(other)
        except TypeError:
            return NotImplemented
        f = self._h.format
        x, y = (b, self) if swap else (self, b)
        return _run(None, lambda c: _real.binary(c, f, op, x._h, y._h))

    def __add__(self, o): return self._binary("add", o)
    def __radd__(self, o): return self._binary("add", o, True)
    def __sub__(self, o): return self._binary("subtract", o)
    def __rsub__(self, o): return self._binary("subtract", o, True)
    def __mul__(self, o): return self._binary("multiply", o)
    def __rmul__(self, o): return self._binary("multiply", o, True)
    def __truediv__(self, o): return self._binary("divide", o)
    def __rtruediv__(self, o): return self._binary("divide", o, True)

    def __neg__(self):
        return self._binary("multiply", -1)

    def __abs__(self):
        return -self if self.is_negative else self

    def fma(self, b, c):
        """self * b + c rounded once to this value's format."""
        b, c = _exact_operand(b), _exact_operand(c)
        f = self._h.format
        return _run(None, lambda ctx: _real.fma(ctx, f, self._h, b._h, c._h))

    # Comparison by exact value; NaNs are unordered.
    def _compare(self, other):
        try:
            b = _exact_operand(other)
        except (TypeError, OverflowError):
            if isinstance(other, Fraction):
                if not self.is_finite:
                    return 3 if self.is_nan else (0 if self.is_negative else 2)
                q = self.fraction
                return 0 if q < other else 1 if q == other else 2
            return None
        rel, _ = _real.compare(_current()._c, self._h, b._h, False)
        return rel

    def __eq__(self, o):
        r = self._compare(o)
        return NotImplemented if r is None else r == 1

    def __ne__(self, o):
        r = self._compare(o)
        return NotImplemented if r is None else r != 1

    def __lt__(self, o):
        r = self._compare(o)
        return NotImplemented if r is None else r == 0

    def __le__(self, o):
        r = self._compare(o)
        return NotImplemented if r is None else r in (0, 1)

    def __gt__(self, o):
        r = self._compare(o)
        return NotImplemented if r is None else r == 2

    def __ge__(self, o):
        r = self._compare(o)
        return NotImplemented if r is None else r in (1, 2)

    def __hash__(self):
        if self.is_nan:
            return hash(("nan", self.image))
        return hash(self.fraction) if self.is_finite else hash(float(self))


def format_bits(n, width):
    return builtins_format(n, f"0{width}b")


import builtins as _builtins  # noqa: E402

builtins_format = _builtins.format


def sqrt(x, rounding=None):
    """The square root, correctly rounded to X's format."""
    x = x if isinstance(x, Value) else value(x)
    return x._unary("sqrt", rounding)


def fma(x, y, z):
    """x * y + z rounded once to X's format."""
    x = x if isinstance(x, Value) else value(x)
    return x.fma(y, z)


def _make_math(name, arity):
    def one(x, rounding=None):
        x = x if isinstance(x, Value) else value(x)
        f = x._h.format
        return _run(rounding, lambda c: _real.math(c, f, name, x._h, x._h, 0))

    def two(x, y, rounding=None):
        x = x if isinstance(x, Value) else value(x)
        y = _exact_operand(y)
        f = x._h.format
        return _run(rounding, lambda c: _real.math(c, f, name, x._h, y._h, 0))

    def integer(x, n, rounding=None):
        x = x if isinstance(x, Value) else value(x)
        f = x._h.format
        return _run(rounding,
                    lambda c: _real.math(c, f, name, x._h, x._h, int(n)))

    fn = (one, two, integer)[arity]
    fn.__name__ = name
    fn.__doc__ = (f"{name} correctly rounded to the first operand's format "
                  "(a Python number is taken as a double).")
    return fn


MATH_FUNCTIONS = []
for _name, _arity in _real.math_functions():
    globals()[_name] = _make_math(_name, _arity)
    MATH_FUNCTIONS.append(_name)
__all__ += MATH_FUNCTIONS + ["sqrt", "fma"]


# ---------------------------------------------------------------------------
# Arrays.

def _numpy():
    import numpy
    return numpy


def _image_dtype(fmt):
    """The narrowest unsigned dtype that holds FMT's images; None for images
    wider than 64 bits, which take a trailing axis of uint32 words."""
    np = _numpy()
    bits = fmt.image_bits
    for width, dtype in ((8, np.uint8), (16, np.uint16), (32, np.uint32),
                         (64, np.uint64)):
        if bits <= width:
            return dtype
    return None


def _element_layout(fmt):
    """The numpy dtype of one of FMT's images and the length of the
    trailing axis (0 when there is none: images of at most 64 bits)."""
    np = _numpy()
    dtype = _image_dtype(fmt)
    if dtype is None:
        return np.dtype(np.uint32), fmt._h.image_words
    return np.dtype(dtype), 0


def _words_to_images(words, shape, fmt):
    """Images as number words (most significant first, image_words each) in
    FMT's element layout, of SHAPE."""
    np = _numpy()
    words = np.asarray(words, dtype=np.uint32)
    dtype, trailing = _element_layout(fmt)
    if trailing:
        return words.reshape(tuple(shape) + (trailing,))
    if fmt._h.image_words == 1:
        return words.astype(dtype).reshape(shape)
    w = words.reshape(-1, 2).astype(np.uint64)
    return ((w[:, 0] << np.uint64(32)) | w[:, 1]).reshape(shape)


def _image_array(images, fmt):
    """IMAGES as a contiguous array of FMT's element layout, and the shape
    of the values."""
    np = _numpy()
    dtype, words = _element_layout(fmt)
    a = np.asarray(images)
    if words:
        if a.shape[-1:] != (words,):
            raise ValueError(f"{fmt.name} images need a trailing axis of "
                             f"{words} uint32 words")
        return np.ascontiguousarray(a, dtype=dtype), a.shape[:-1]
    if a.dtype.kind not in "ui":
        raise TypeError(f"images are unsigned integers, not {a.dtype}")
    return np.ascontiguousarray(a, dtype=dtype), a.shape


def _bulk(src, dst, rounding, data, n, shape, threads, saturation="none",
          seed=None, random_bits=None):
    """N elements of SRC in the buffer DATA converted to DST: the images as
    a numpy array of SHAPE in DST's layout, the flags, the first indices."""
    np = _numpy()
    dtype, words = _element_layout(dst)
    images = np.empty(tuple(shape) + ((words,) if words else ()), dtype=dtype)
    mode = _rounding_number(rounding)
    if saturation not in _SATURATIONS:
        raise ValueError("saturation is 'none', 'finite' or 'propagate'")
    if mode >= 6 and seed is None:
        raise ValueError("a stochastic rounding needs a seed")
    raised, first = _real.bulk_convert(
        src._h, dst._h, mode, _SATURATIONS[saturation],
        0 if seed is None else int(seed) & (2**64 - 1),
        16 if random_bits is None else int(random_bits), data, images, n,
        threads)
    return images, raised, first


def _report(result, flags, mode):
    names = _flag_names(flags)
    if mode == "return":
        return result, names
    if mode == "warn" and names:
        import warnings
        warnings.warn(f"real: flags raised: {', '.join(sorted(names))}",
                      RuntimeWarning, stacklevel=3)
    elif mode not in (None, "warn", "ignore"):
        raise ValueError("flags is None, 'return', 'warn' or 'ignore'")
    return result


_HOST_FORMATS = {"float16": "ieee_half", "float32": "ieee_single",
                 "float64": "ieee_double"}


def encode(array, fmt, rounding="even", saturation="none", seed=None,
           random_bits=None, flags=None, threads=1):
    """The images of the values of ARRAY (floats of any width, or integers)
    rounded once to FMT: an array of the narrowest unsigned dtype that holds
    them, of ARRAY's shape (images wider than 64 bits: a trailing axis of
    uint32 words, most significant first).  FLAGS='return' also returns the
    set of flags raised; 'warn' raises them as a RuntimeWarning.  THREADS
    (0: every processor) splits the work; the result does not depend on
    it.  SATURATION is 'none' (the format's own overflow rule), 'finite' or
    'propagate'; under a stochastic ROUNDING ('stochastic_a', '_b', '_c')
    each element draws RANDOM_BITS bits (16 by default) from a generator
    keyed by SEED and its index, so the images depend on the seed alone."""
    np = _numpy()
    f = format(fmt)
    a = np.asarray(array)
    if a.dtype.kind in "iub":
        if a.dtype.kind == "u" and a.dtype.itemsize == 8 and a.size and \
                a.max() > np.iinfo(np.int64).max:
            raise OverflowError("uint64 values above 2^63 - 1")
        words, raised = _real.encode_int64s(
            f._h, _rounding_number(rounding),
            np.ascontiguousarray(a, dtype=np.int64).ravel())
        return _report(_words_to_images(words, a.shape, f), raised, flags)
    if a.dtype.kind != "f" or a.dtype.name not in _HOST_FORMATS:
        raise TypeError(f"cannot encode an array of {a.dtype}")
    src = format(_HOST_FORMATS[a.dtype.name])
    data = np.ascontiguousarray(a)
    images, raised, _ = _bulk(src, f, rounding, data, data.size, a.shape,
                              threads, saturation, seed, random_bits)
    return _report(images, raised, flags)


def decode(images, fmt, dtype=None, rounding="even", flags=None, threads=1):
    """The values of the images of FMT as a numpy array of DTYPE (float16,
    float32 or float64; float32 by default), each rounded once."""
    np = _numpy()
    dtype = np.dtype(np.float32 if dtype is None else dtype)
    if dtype.name not in _HOST_FORMATS:
        raise TypeError("decode gives float16, float32 or float64")
    f, host = format(fmt), format(_HOST_FORMATS[dtype.name])
    data, shape = _image_array(images, f)
    n = int(np.prod(shape, dtype=np.int64))
    out, raised, _ = _bulk(f, host, rounding, data, n, shape, threads)
    return _report(out.view(dtype), raised, flags)


def convert(images, src, dst, rounding="even", saturation="none",
            seed=None, random_bits=None, flags=None, threads=1):
    """Images of SRC converted to images of DST, each rounded once (the
    options as for encode)."""
    np = _numpy()
    s, d = format(src), format(dst)
    data, shape = _image_array(images, s)
    n = int(np.prod(shape, dtype=np.int64))
    out, raised, _ = _bulk(s, d, rounding, data, n, shape, threads,
                           saturation, seed, random_bits)
    return _report(out, raised, flags)


def encode_blocks(array, fmt="mxfp8_e4m3", rounding="even", block_size=None,
                  tensor_scale=None, flags=None):
    """The values of ARRAY (floats, as encode takes them) in blocks of a
    block-scaled format (mxfp8_e4m3, mxfp8_e5m2, mxfp6_e3m2, mxfp6_e2m3,
    mxfp4, mxint8, nvfp4; docs/block-formats.md): (scales, elements), one
    scale byte a block (the last block holds what is left) and one element
    byte a value, of ARRAY's shape flattened.  BLOCK_SIZE overrides the
    format's k; TENSOR_SCALE is NVFP4's binary32 image (1.0 by default)."""
    np = _numpy()
    a = np.ascontiguousarray(np.asarray(array))
    if a.dtype.kind != "f" or a.dtype.name not in _HOST_FORMATS:
        raise TypeError(f"cannot encode an array of {a.dtype}")
    src = format(_HOST_FORMATS[a.dtype.name])
    k = _real.block_size(fmt, block_size or 0)
    n = a.size
    scales = np.empty((n + k - 1) // k, dtype=np.uint8)
    elements = np.empty(n, dtype=np.uint8)
    raised = _real.encode_blocks(fmt, block_size or 0, src._h,
                                 _rounding_number(rounding), a, scales,
                                 elements, n,
                                 0x3F800000 if tensor_scale is None
                                 else int(tensor_scale))
    return _report((scales, elements), raised, flags)


def decode_blocks(scales, elements, fmt="mxfp8_e4m3", dtype=None,
                  rounding="even", block_size=None, tensor_scale=None,
                  flags=None):
    """The values of blocks as encode_blocks gives them, as a numpy array of
    DTYPE (float16, float32 or float64; float32 by default), each rounded
    once."""
    np = _numpy()
    dtype = np.dtype(np.float32 if dtype is None else dtype)
    if dtype.name not in _HOST_FORMATS:
        raise TypeError("decode_blocks gives float16, float32 or float64")
    host = format(_HOST_FORMATS[dtype.name])
    scales = np.ascontiguousarray(scales, dtype=np.uint8)
    elements = np.ascontiguousarray(elements, dtype=np.uint8)
    n = elements.size
    view = {"float16": np.uint16, "float32": np.uint32,
            "float64": np.uint64}[dtype.name]
    out = np.empty(n, dtype=view)
    raised = _real.decode_blocks(fmt, block_size or 0, scales, elements, n,
                                 host._h, _rounding_number(rounding), out,
                                 0x3F800000 if tensor_scale is None
                                 else int(tensor_scale))
    return _report(out.view(dtype), raised, flags)


__all__ += ["encode", "decode", "convert", "encode_blocks", "decode_blocks"]
