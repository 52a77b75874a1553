"""The Python package against numpy's float16 and an exact model."""
import random
import threading
import zlib
from fractions import Fraction

import numpy as np
import pytest

import real
from exact_model import BinaryFormat, INF

DIRECTIONS = ["even", "away", "zero", "up", "down"]

# The formats' exact limits, from their definitions.
LIMITS = [
    ("ieee_half", Fraction(65504), Fraction(1, 2**14), Fraction(1, 2**24),
     Fraction(1, 2**10), 15),
    ("bfloat16", (2 - Fraction(1, 2**7)) * 2**127, Fraction(1, 2**126),
     Fraction(1, 2**133), Fraction(1, 2**7), 127),
    ("float8_e4m3fn", Fraction(448), Fraction(1, 64), Fraction(1, 512),
     Fraction(1, 8), 7),
    ("float8_e5m2", Fraction(57344), Fraction(1, 2**14), Fraction(1, 2**16),
     Fraction(1, 4), 15),
    ("float6_e2m3fn", Fraction(15, 2), Fraction(1), Fraction(1, 8),
     Fraction(1, 8), 1),
    ("float4_e2m1fn", Fraction(6), Fraction(1), Fraction(1, 2),
     Fraction(1, 2), 1),
    ("arm_half", Fraction(131008), Fraction(1, 2**14), Fraction(1, 2**24),
     Fraction(1, 2**10), 15),
]


@pytest.mark.parametrize("name,mx,mn,sub,eps,bias", LIMITS)
def test_finfo_is_exact(name, mx, mn, sub, eps, bias):
    info = real.format(name).finfo
    assert (info.max, info.min_normal, info.min_subnormal, info.eps,
            info.bias) == (mx, mn, sub, eps, bias)
    assert info.max_float == float(mx)


def test_formats_and_aliases():
    names = real.formats()
    assert len(names) == 37 and "float8_e4m3fn" in names
    for alias, name in [("bf16", "bfloat16"), ("E4M3", "float8_e4m3fn"),
                        ("fp16", "ieee_half"), ("fp4", "float4_e2m1fn")]:
        assert real.format(alias).name == name
    with pytest.raises(KeyError, match="did you mean"):
        real.format("duble")
    assert real.format("double").widths == {"sign": 1, "exponent": 11,
                                            "fraction": 52}


def test_every_binary16_image_against_numpy():
    images = np.arange(1 << 16, dtype=np.uint16)
    host = images.view(np.float16)
    finite = np.isfinite(host)
    # Each image decodes to numpy's value and encodes back to itself.
    as32 = real.decode(images, "ieee_half", dtype=np.float32)
    assert np.array_equal(as32[finite], host[finite].astype(np.float32))
    assert np.array_equal(real.encode(host[finite], "ieee_half"),
                          images[finite])
    for i in range(0, 1 << 16, 257):
        v = real.Value.from_image(i, "ieee_half")
        if np.isfinite(host[i]):
            assert v.fraction == Fraction(float(host[i])), hex(i)


def test_float32_to_half_rounds_as_numpy():
    rng = np.random.default_rng(20270105)
    bits = rng.integers(0, 1 << 32, size=200_000, dtype=np.uint64)
    x = bits.astype(np.uint32).view(np.float32)
    x = x[np.isfinite(x)]
    with np.errstate(over="ignore"):
        expected = x.astype(np.float16).view(np.uint16)
    assert np.array_equal(real.encode(x, "float16"), expected)


MODEL_FORMATS = {
    "bfloat16": BinaryFormat(8, -126, 127),
    "float8_e5m2": BinaryFormat(3, -14, 15),
    "float8_e4m3fn": BinaryFormat(4, -6, 8, overflow="nan", max_sig_gap=1),
}


def model_operands(seed):
    rng = random.Random(seed)
    out = [Fraction(0), Fraction(1, 3), Fraction(-7, 5)]
    for _ in range(300):
        out.append(Fraction(rng.randrange(1, 1 << 20) *
                            (-1) ** rng.randrange(2),
                            1 << rng.randrange(0, 160)) *
                   2 ** rng.randrange(0, 140))
    return out


@pytest.mark.parametrize("name", sorted(MODEL_FORMATS))
@pytest.mark.parametrize("direction", DIRECTIONS)
def test_rounding_and_flags_against_the_exact_model(name, direction):
    model = MODEL_FORMATS[name]
    seed = zlib.crc32(f"{name} {direction}".encode())
    for x in model_operands(seed):
        got = real.value(x, name, rounding=direction)
        want, flags = model.round(x, direction)
        ctx = f"{name} {direction} {x} (seed {seed})"
        if want == "nan":
            assert got.is_nan, ctx
        elif want in (INF, -INF):
            assert got.is_inf and (got.is_negative == (want < 0)), ctx
        else:
            assert got.fraction == want, ctx
        assert got.flags == flags, ctx


@pytest.mark.parametrize("name", real.formats())
def test_extremes_round_trip(name):
    fmt = real.format(name)
    info = fmt.finfo
    for q in (info.max, info.min_normal, info.min_subnormal, -info.max):
        if q is None or (q < 0 and not fmt.has_sign):
            continue
        v = real.value(q, fmt)
        assert v.fraction == q and "inexact" not in v.flags, (name, q)
        assert real.Value.from_image(v.image, fmt).fraction == q


def test_arithmetic_rounds_once_and_flags_per_operation():
    one = real.value(1, "bfloat16")
    third = one / 3
    assert third.flags == {"inexact"}
    assert third.fraction == real.value(Fraction(1, 3), "bfloat16").fraction
    assert (one + 1).flags == set() and (one + 1) == 2
    x = real.value(0.1, "ieee_single")
    assert x.fma(10, -1).fraction == Fraction(x.fraction * 10 - 1)  # exact
    assert real.sqrt(real.value(2, "ieee_double")) == 2 ** 0.5
    assert float(real.exp(real.value(0, "float8_e4m3fn"))) == 1.0
    assert real.value(3, "half").next_up().fraction == 3 + Fraction(1, 512)


def test_context_manager_collects_flags_per_thread():
    with real.context(rounding="down") as ctx:
        v = real.value(1, "bfloat16") / 3
        assert v.fraction < Fraction(1, 3)
        w = real.value(1e300, "ieee_single")
    assert ctx.flags == {"inexact", "overflow"}
    assert w.fraction == real.format("ieee_single").finfo.max
    seen = {}

    def worker():
        with real.context(rounding="up") as c:
            seen["up"] = real.value(1, "bfloat16") / 3
            seen["flags"] = c.flags

    t = threading.Thread(target=worker)
    with real.context() as main:
        t.start()
        t.join()
        assert main.flags == set()
    assert seen["up"].fraction > Fraction(1, 3)


def test_comparisons_by_exact_value():
    x = real.value(0.1, "ieee_single")
    assert x != 0.1 and x == Fraction(13421773, 2**27)
    assert x > 0.1 and real.value("nan", "half") != real.value("nan", "half")
    assert sorted([real.value(2, "half"), real.value(1, "half")])[0] == 1


def test_text_and_display():
    x = real.value("0.1", "bfloat16")
    assert repr(x) == "real.value('0.1', 'bfloat16')"
    assert x.exact() == "0.10009765625" and x.hex() == "0x1.9ap-4"
    assert x.bits == "0011110111001101"
    assert [name for name, _ in x.fields] == ["sign", "exponent", "fraction"]
    assert "color" in x._repr_html_()


def test_decimal_and_wide_formats():
    d = real.value("0.1", "decimal64")
    assert d.fraction == Fraction(1, 10) and d.flags == set()
    q = real.encode(np.array([1.0]), "ieee_quad")
    assert q.shape == (1, 4) and q[0, 0] == 0x3FFF0000
    assert real.decode(q, "ieee_quad", dtype=np.float64)[0] == 1.0


def test_bad_input_is_refused_clearly():
    with pytest.raises(ValueError, match="not a number"):
        real.value("0.1.2", "double")
    with pytest.raises(ValueError, match="unknown rounding"):
        real.value(1, "double", rounding="sideways")
    with pytest.raises(ValueError, match="seed"):
        real.encode(np.zeros(2), "bfloat16", rounding="stochastic_a")
    with pytest.raises(ValueError, match="saturation"):
        real.encode(np.zeros(2), "bfloat16", saturation="clamp")


def test_saturation_and_stochastic_rounding_of_arrays():
    x = np.array([1e10, -1e10, np.inf, 1.0])
    assert real.encode(x, "float8_e4m3fn").tolist() == [0x7f, 0xff, 0x7f,
                                                        0x38]
    assert real.encode(x, "float8_e4m3fn",
                       saturation="finite").tolist() == [0x7e, 0xfe, 0x7e,
                                                         0x38]
    # 1 + 0.15625 of bfloat16's unit: StochasticA rounds up in that
    # proportion of the draws; the images depend on the seed alone.
    v = np.full(200_000, 1 + 0.15625 / 128)
    a = real.encode(v, "bfloat16", rounding="stochastic_a", seed=7,
                    random_bits=12)
    b = real.encode(v, "bfloat16", rounding="stochastic_a", seed=7,
                    random_bits=12, threads=8)
    assert np.array_equal(a, b)
    share = np.mean(a == 0x3f81)
    assert abs(share - 0.15625) < 0.005, share
    c = real.encode(v, "bfloat16", rounding="stochastic_a", seed=8,
                    random_bits=12)
    assert not np.array_equal(a, c)


def test_stochastic_scalars_take_the_contexts_draw():
    x = 1 + real.fractions.Fraction(5, 32 * 128)   # 5/32 of the unit
    up = 0
    for r in range(32):
        with real.context(rounding="stochastic_a", random_bits=(5, r)):
            up += real.value(x, "bfloat16") > 1
    assert up == 5


def test_mx_blocks_round_trip_and_scale_rule():
    # A block whose largest magnitude is 6 * 2^3: MXFP4's scale is
    # 2^(floor(log2 48) - 2) = 2^3, and the elements are exact.
    x = np.array([48.0, -24.0, 8.0, 0.0] * 8, dtype=np.float32)
    scales, elements = real.encode_blocks(x, "mxfp4")
    assert scales.tolist() == [127 + 3]
    assert np.array_equal(real.decode_blocks(scales, elements, "mxfp4"), x)
    # Two blocks of 16 with their own scales.
    y = np.concatenate([np.full(16, 1.0), np.full(16, 1024.0)]).astype(
        np.float32)
    s2, e2 = real.encode_blocks(y, "mxfp8_e4m3", block_size=16)
    assert s2.size == 2 and s2[1] - s2[0] == 10
    assert np.array_equal(real.decode_blocks(s2, e2, "mxfp8_e4m3",
                                             block_size=16), y)
