#!/usr/bin/env python3
"""The golden corpus: the `real` tool's JSON documents for a fixed list of
invocations, recorded once from the x86-64 default build and compared byte
for byte on every host.

  golden.py write TOOL CORPUS         record the corpus (scripts/regenerate-golden.sh)
  golden.py check TOOL CORPUS [EMU..] run every recorded invocation with TOOL
                                      (under the emulator EMU..., if given) and
                                      compare stdout, stderr and exit status

The corpus is xz-compressed text: for each invocation one header line
`@@@ ARGS STATUS OUT_BYTES ERR_BYTES` (ARGS a JSON array) followed by the
bytes of stdout and stderr.  The list of invocations is made here, from the
tool's own list of formats: `real show --json` for boundary, subnormal, NaN
payload and random values in every format (decimal in BID and DPD, the
multi-word formats in both word orders) and `real decode --json` for images
of every format.  Only `write` makes it; `check` never changes it.
"""
import concurrent.futures
import json
import lzma
import os
import random
import subprocess
import sys
from fractions import Fraction

SEED = 20270105


def run(cmd, args):
    p = subprocess.run(cmd + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    return p.returncode, p.stdout, p.stderr


def hex_text(x):
    """Exact hexadecimal text of the dyadic rational X."""
    if x == 0:
        return "0x0p+0"
    sign = "-" if x < 0 else ""
    x = abs(x)
    n, e = x.numerator, -(x.denominator.bit_length() - 1)
    zeros = (n & -n).bit_length() - 1
    return "%s0x%xp%+d" % (sign, n >> zeros, e + zeros)


def from_hex(text):
    """The value of the tool's hexadecimal text (0x0.hhhp+e, signed)."""
    sign = -1 if text.startswith("-") else 1
    t = text.lstrip("+-")[2:]
    mant, exp = t.split("p")
    if "." in mant:
        whole, frac = mant.split(".")
    else:
        whole, frac = mant, ""
    n = int((whole or "0") + frac, 16)
    return sign * Fraction(n) * Fraction(2) ** (int(exp) - 4 * len(frac))


def general_values(rng):
    """Values shown in every format."""
    v = ["0", "-0", "1", "-1", "0.1", "-0.1", "2", "3", "10", "0.5",
         "0.3333333333333333333333333333333333333333", "65504", "65520",
         "-65519.99", "3.4028235e38", "1e-45", "4.9e-324", "2.2250738585072014e-308",
         "1.7976931348623157e308", "1.18973149535723176502e4932",
         "Inf", "-Inf", "NaN", "-NaN", "QNaN", "SNaN", "-SNaN",
         "nan(0x1)", "nan(0x12345)", "-nan(0x7ffff)", "snan(0x5)",
         "snan(0x1)", "nan(0x3fffff)", "nan(0xfffffffffffff)",
         "nan(0xffffffffffffffff)", "snan(0x123456789abcdef)",
         "nan(0x1ffffffffffffffffffffffffff)"]
    exps = [0, 1, 7, 8, 14, 15, 16, 24, 31, 32, 53, 63, 64, 113, 125, 126,
            127, 128, 129, 148, 149, 150, 151, 1021, 1022, 1023, 1024, 1025,
            1073, 1074, 1075, 1076, 16381, 16382, 16383, 16384, 16385,
            16444, 16445, 16446, 16493, 16494, 16495]
    for k in exps:
        for s in ("", "-"):
            v.append("%s0x1p%+d" % (s, k))
            v.append("%s0x1p%+d" % (s, -k))
        v.append("0x1.fffffffffffffffffffffffffffffp%+d" % k)
        v.append("0x1.fffffffffffffffffffffffffffffp%+d" % -k)
        v.append("0x1.00000000000000000000000000001p%+d" % -k)
        v.append("0x1.8p%+d" % -k)
    for k in [38, 39, 45, 46, 95, 96, 97, 101, 102, 307, 308, 309, 323, 324,
              383, 384, 385, 398, 399, 4931, 4932, 4951, 4952, 6143, 6144,
              6145, 6176, 6177]:
        v.append("1e%d" % k)
        v.append("1e-%d" % k)
        v.append("9.999999999999999999999999999999999999e%d" % k)
        v.append("-5e-%d" % k)
    for _ in range(120):
        digits = "".join(rng.choice("0123456789")
                         for _ in range(rng.randint(1, 40)))
        v.append("%s%s.%se%d" % (rng.choice(["", "-"]), digits[0], digits[1:],
                                 rng.randint(-400, 400)))
    for _ in range(120):
        m = rng.getrandbits(rng.choice([8, 24, 53, 64, 113, 160]))
        v.append("%s0x%xp%+d" % (rng.choice(["", "-"]), m,
                                 rng.randint(-1200, 1100)))
    return v


def boundary_values(fmt):
    """Texts around the extremes of FMT (a `real formats --json` entry)."""
    names = ["largest_finite", "smallest_normal", "smallest_subnormal",
             "epsilon"]
    texts = []
    # The internal format's extremes lie at exponents of 2^25: they are
    # shown in the general values already.
    if fmt["name"] == "real_internal":
        return ["0x1p+0"]
    if fmt["radix"] == 2:
        p = fmt["precision"]
        for name in names:
            if not fmt.get(name):
                continue
            x = from_hex(fmt[name]["hexadecimal"])
            tie = Fraction(1, 2 ** (p + 1))
            for y in (x, x * (1 + tie), x * (1 - tie), x * (1 + 2 * tie),
                      x * (1 + tie / 4), x / 2, x * 3 / 2, x * 3 / 4,
                      1 + x / 2, 1 + x / 2 + x / 8):
                texts += [hex_text(y), hex_text(-y)]
    else:
        for name in names:
            if not fmt.get(name):
                continue
            d = fmt[name]["decimal"]
            mant, _, exp = d.partition("e")
            exp = exp or "0"
            for m in (mant, mant + "5", mant + "49", mant + "51"):
                if "." not in m and m != mant:
                    m = m[0] + "." + m[1:]
                texts += [m + "e" + exp, "-" + m + "e" + exp]
            texts.append(mant + "e" + str(int(exp) - 1))
    return texts


def random_images(fmt, rng, count):
    bits = fmt["image_bits"]
    digits = (bits + 3) // 4
    images = ["0x" + "0" * digits, "0x" + "f" * digits,
              "0x%0*x" % (digits, 1 << (bits - 1)), "0x%0*x" % (digits, 1)]
    for name in ("largest_finite", "smallest_normal", "smallest_subnormal",
                 "epsilon"):
        if fmt.get(name):
            images.append("0x" + fmt[name]["image"])
    for _ in range(count):
        images.append("0x%0*x" % (digits, rng.getrandbits(bits)))
    return images


def invocations(tool):
    rng = random.Random(SEED)
    _, out, _ = run(tool, ["formats", "--json"])
    formats = json.loads(out)["formats"]
    general = general_values(rng)
    inv = []
    # Every value in the default formats, in chunks so that each document
    # stays small enough to diff by eye.
    for i in range(0, len(general), 40):
        inv.append(["show", "--json", "--"] + general[i:i + 40])
    multi = [f["name"] for f in formats if f["image_words"] > 1]
    decimal = [f["name"] for f in formats if f["radix"] == 10]
    for i in range(0, len(general), 80):
        chunk = general[i:i + 80]
        inv.append(["show", "--json", "--word-order-option", "off",
                    "--format", ",".join(multi), "--"] + chunk)
        inv.append(["show", "--json", "--decimal-encoding", "dpd",
                    "--format", ",".join(decimal), "--"] + chunk)
    for f in formats:
        b = boundary_values(f)
        inv.append(["show", "--json", "--neighbours", "--format", f["name"],
                    "--"] + b)
        if f["radix"] == 10:
            inv.append(["show", "--json", "--decimal-encoding", "dpd",
                        "--format", f["name"], "--"] + b)
        if f["image_words"] > 1:
            inv.append(["show", "--json", "--word-order-option", "off",
                        "--format", f["name"], "--"] + b)
    for f in formats:
        # The internal format's random images are mostly malformed: a few.
        count = 0 if f["name"] == "real_internal" else 3
        for image in random_images(f, rng, count):
            inv.append(["decode", "--json", f["name"], image])
            if f["radix"] == 10:
                inv.append(["decode", "--json", "--decimal-encoding", "dpd",
                            f["name"], image])
            if f["image_words"] > 1:
                inv.append(["decode", "--json", "--word-order-option", "off",
                            f["name"], image])
    return inv


def run_all(cmd, invs):
    jobs = int(os.environ.get("REAL_GOLDEN_JOBS", os.cpu_count() or 2))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return list(pool.map(lambda a: run(cmd, a), invs))


def write(tool, corpus):
    invs = invocations([tool])
    results = run_all([tool], invs)
    with lzma.open(corpus, "wb", preset=9 | lzma.PRESET_EXTREME) as f:
        for args, (status, out, err) in zip(invs, results):
            f.write(("@@@ %s %d %d %d\n" % (json.dumps(args), status, len(out),
                                            len(err))).encode())
            f.write(out)
            f.write(err)
    print("golden: %d invocations written to %s (%d bytes)" %
          (len(invs), corpus, os.path.getsize(corpus)))


def read(corpus):
    with lzma.open(corpus, "rb") as f:
        data = f.read()
    records, pos = [], 0
    while pos < len(data):
        end = data.index(b"\n", pos)
        head = data[pos + 4:end].decode()
        args_text, status, n_out, n_err = head.rsplit(" ", 3)
        pos = end + 1
        out = data[pos:pos + int(n_out)]
        pos += int(n_out)
        err = data[pos:pos + int(n_err)]
        pos += int(n_err)
        records.append((json.loads(args_text), int(status), out, err))
    return records


def first_difference(a, b):
    n = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]),
             min(len(a), len(b)))
    line = a[:n].count(b"\n") + 1
    return "first difference at byte %d (line %d): want %r, got %r" % (
        n, line, a[n:n + 60], b[n:n + 60])


def check(tool, corpus, emulator):
    records = read(corpus)
    results = run_all(emulator + [tool], [r[0] for r in records])
    failed = 0
    for (args, status, out, err), (s, o, e) in zip(records, results):
        if (status, out, err) == (s, o, e):
            continue
        failed += 1
        if failed <= 10:
            what = ("exit status %d, want %d" % (s, status) if s != status
                    else first_difference(out, o) if out != o
                    else "stderr: " + first_difference(err, e))
            print("golden: real %s: %s" % (" ".join(args), what))
    print("%d passed, %d failed" % (len(records) - failed, failed))
    return 1 if failed else 0


def main(argv):
    if len(argv) >= 3 and argv[0] == "write":
        write(argv[1], argv[2])
        return 0
    if len(argv) >= 3 and argv[0] == "check":
        return check(argv[1], argv[2], argv[3:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
