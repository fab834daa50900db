#!/usr/bin/env python3
"""Builds the field-editing fixture tables of the report formatting tests.

For every descriptor the report uses, a list of values is chosen (powers of
ten and their neighbours, exact ties, field-overflow boundaries, the switch
points of the general form, subnormals, the largest doubles, signed zeros,
NaN, infinities and random values of many magnitudes); the Fortran program
edit_fields.f90 edits each value and the tables record the value's exact bit
pattern, the descriptor and the field.

Where the report's editing rules and the Fortran library differ, the rules
win: the row holds the rules' text, preceded by a comment line that shows
the library's text and the reason.

Usage: make_fixtures.py EDIT_FIELDS_PROGRAM OUTPUT_DIR
"""

import math
import random
import struct
import subprocess
import sys
from decimal import Decimal, ROUND_HALF_EVEN, getcontext

getcontext().prec = 800

REAL_DESCRIPTORS = [
    "F4.2", "F6.1", "F6.3", "F8.3", "F9.2", "F10.2", "F10.4", "F10.5", "F11.2",
    "F11.3", "F11.4", "F11.5", "F15.8", "E11.4", "G12.5", "G13.5", "G15.5",
    "G15.6", "FREE",
]
INTEGER_DESCRIPTORS = ["I1", "I2", "I4", "I10", "I11", "FREEI"]

MAX_DOUBLE = sys.float_info.max
INT32_MIN = -2**31
INT32_MAX = 2**31 - 1


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def double_of(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def neighbours(x):
    """x and the doubles just below and above it (finite ones only)."""
    out = [x]
    for step in (math.nextafter(x, -math.inf), math.nextafter(x, math.inf)):
        if math.isfinite(step):
            out.append(step)
    return out


def parse_descriptor(desc):
    if desc == "FREE":
        return "FREE", 25, 17
    kind = desc[0]
    width, digits = desc[1:].split(".")
    return kind, int(width), int(digits)


def decimal_of(text):
    return float(Decimal(text))


def special_values():
    values = [0.0, -0.0, math.nan, -math.nan, math.inf, -math.inf,
              double_of(1), double_of(0x000FFFFFFFFFFFFF), double_of(0x0010000000000000),
              MAX_DOUBLE, math.nextafter(MAX_DOUBLE, 0.0), 1.0, -1.0, 0.5, 2.0]
    values += [-v for v in values[6:11]]
    # A NaN with another payload.
    values.append(double_of(0x7FF0000000000123))
    return values


def powers_of_ten():
    values = []
    exponents = list(range(-30, 31)) + list(range(-320, -30, 7)) + list(range(31, 309, 7)) + [308, -323, -308]
    for k in exponents:
        x = decimal_of("1e%d" % k)
        for v in neighbours(x):
            values += [v, -v]
    return values


def dyadic_ties(rng, count):
    """Values j / 2^k: exact decimals with k digits, ties at k - 1 digits."""
    values = [0.125, 2.5, 0.375, 0.0625, 1.5, 12.5, 0.5, 0.25, 0.75, 1.125, 3.5, 0.03125,
              999999.5, 99999.5, 9999.5, 0.09375]
    for _ in range(count):
        k = rng.randint(1, 24)
        j = rng.randrange(1, 10**rng.randint(1, 9)) | 1
        v = j / 2.0**k
        values += [v, -v]
    return values


def decimal_ties(kind, digits, rng):
    """Exact halfway cases at the last printed digit. Fixed form: odd
    multiples of 2^-(d+1), whose last decimal is a 5 at position d + 1.
    Significant digits: j * 5^k / 10^k with odd j, which has exactly d + 1
    significant digits ending in 5."""
    values = []
    if kind == "F":
        for _ in range(80):
            odd = 2 * rng.randrange(0, 10**rng.randint(1, 6)) + 1
            v = odd / 2.0**(digits + 1)
            values += [v, -v]
        return values
    for k in range(1, 40):
        low = -(-10**digits // 5**k)
        high = 10**(digits + 1) // 5**k
        if high <= low or high >= 2**53:
            continue
        for _ in range(6):
            j = rng.randrange(low, high) | 1
            if j * 5**k >= 10**(digits + 1):
                continue
            for shift in (0, rng.randint(-8, 8)):
                v = float(Decimal(j * 5**k).scaleb(-k + shift)) if shift <= 0 else j / 2.0**k * 10**shift
                values += [v, -v]
    return values


def random_values(rng, count):
    values = []
    for _ in range(count):
        kind = rng.random()
        if kind < 0.5:
            v = 10.0 ** rng.uniform(-8.0, 10.0)
        elif kind < 0.75:
            v = 10.0 ** rng.uniform(-323.0, 308.0)
        elif kind < 0.9:
            # Short decimals of the kind found in decks and reports.
            v = decimal_of("%d.%0*d" % (rng.randrange(0, 10**rng.randint(1, 7)), 5,
                                        rng.randrange(0, 100000)))
        else:
            bits = rng.getrandbits(63)
            v = double_of(bits)
            if not math.isfinite(v):
                continue
        values.append(v if rng.random() < 0.5 else -v)
    return values


def fixed_boundaries(width, digits, rng):
    """Values around the largest magnitudes that fit Fw.d, and decimal ties."""
    values = []
    half_unit = Decimal(5) * Decimal(10) ** (-digits - 1)
    for integer_digits in (width - digits - 1, width - digits - 2):
        if integer_digits < 0:
            continue
        limit = Decimal(10) ** integer_digits - half_unit
        for v in neighbours(float(limit)):
            values += [v, -v]
        top = Decimal(10) ** integer_digits
        for v in neighbours(float(top)):
            values += [v, -v]
    # x.xx5 patterns at the last decimal: nearest doubles, not exact ties.
    for _ in range(60):
        integer = rng.randrange(0, 10**max(1, width - digits - 2))
        fraction = rng.randrange(0, 10**digits)
        text = "%d.%0*d5" % (integer, digits, fraction) if digits > 0 else "%d.5" % integer
        for v in neighbours(decimal_of(text)):
            values += [v, -v]
    # Values that round to zero, or to one unit of the last decimal.
    for v in neighbours(float(half_unit)):
        values += [v, -v]
    return values


def significant_boundaries(digits, rng):
    """Around 0.1 and 10^d (the fixed/exponent switch of Gw.d), the decade
    steps inside, where rounding carries into a new digit, and the
    two-/three-digit exponent switch."""
    values = []
    for k in range(-3, digits + 3):
        carry = Decimal(10) ** k - Decimal(5) * Decimal(10) ** (k - digits - 1)
        for v in neighbours(float(carry)):
            values += [v, -v]
    if digits == 6:
        values += [999999.4, 999999.7, 1000000.0, 0.09999995, 0.0999999, 0.09999994999999999]
    for exponent in (98, 99, 100, 101, -98, -99, -100, -101):
        for v in neighbours(decimal_of("1e%d" % exponent)):
            values += [v, -v]
        for v in neighbours(float(Decimal(10) ** exponent - Decimal(5) * Decimal(10) ** (exponent - digits - 1))):
            values += [v, -v]
    for _ in range(60):
        mantissa = rng.randrange(10**(digits - 1), 10**digits)
        text = "%d5e%d" % (mantissa, rng.randint(-12, 12))
        for v in neighbours(decimal_of(text)):
            values += [v, -v]
    return values


def real_values(desc, rng):
    kind, width, digits = parse_descriptor(desc)
    values = special_values() + powers_of_ten() + dyadic_ties(rng, 250) + random_values(rng, 1400)
    values += decimal_ties(kind, digits, rng)
    if kind == "F":
        values += fixed_boundaries(width, digits, rng)
    else:
        values += significant_boundaries(digits, rng)
    if kind == "FREE":
        values += [0.1, 1e17, math.nextafter(1e17, 0.0), 1e16, 0.099999999999999992,
                   0.09999999999999999, 1e-5]
    seen = set()
    unique = []
    for v in values:
        b = bits_of(v)
        if b not in seen:
            seen.add(b)
            unique.append(b)
    return unique


def integer_values(desc, rng):
    values = {0, 1, -1, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1}
    for k in range(0, 10):
        for v in (10**k - 1, 10**k, 10**k + 1):
            for s in (v, -v):
                if INT32_MIN <= s <= INT32_MAX:
                    values.add(s)
    while len(values) < 2500:
        magnitude = 10 ** rng.uniform(0.0, 9.35)
        v = int(magnitude) * rng.choice((1, -1))
        if INT32_MIN <= v <= INT32_MAX:
            values.add(v)
    return sorted(values, key=lambda v: (abs(v), v))


# ---------------------------------------------------------------------------
# Where the report's rules and the Fortran library differ.

def rule_non_finite(desc, bits):
    """The report's text for NaN and the infinities: "Infinity" in fields of
    8 columns or more, "Inf" in narrower ones; negative infinity needs one
    more column for its sign, else the field is asterisks."""
    kind, width, _ = parse_descriptor(desc)
    x = double_of(bits)
    if math.isnan(x):
        text = "NaN"
    else:
        word = "Infinity" if width >= 8 else "Inf"
        text = ("-" + word) if x < 0 else word
    return text.rjust(width) if len(text) <= width else "*" * width


def rounded_significant(magnitude, digits):
    """The exact value rounded to `digits` significant digits, ties to even:
    (digit string, e) with value = 0.digits x 10^e."""
    if magnitude == 0:
        return "0" * digits, 0
    e = magnitude.adjusted() + 1
    scaled = magnitude.scaleb(-e).quantize(Decimal(10) ** -digits, rounding=ROUND_HALF_EVEN)
    if scaled == 1:
        scaled = Decimal("0.1")
        e += 1
    text = format(scaled, "f")[2:2 + digits]
    return text.ljust(digits, "0"), e


def fixed_text(negative, integer_digits, decimals, width):
    integer_is_zero = integer_digits == "0"
    needed = (1 if negative else 0) + (0 if integer_is_zero else len(integer_digits)) + 1 + len(decimals)
    if needed > width:
        return "*" * width
    leading_zero = integer_is_zero and needed < width
    text = ("-" if negative else "") + (integer_digits if (not integer_is_zero or leading_zero) else "") \
        + "." + decimals
    return text.rjust(width)


def exponent_text(negative, digits, e, width):
    magnitude = abs(e)
    sign = "-" if e < 0 else "+"
    exponent = ("E%s%02d" % (sign, magnitude)) if magnitude <= 99 else ("%s%03d" % (sign, magnitude))
    needed = (1 if negative else 0) + 1 + len(digits) + len(exponent)
    if needed > width:
        return "*" * width
    text = ("-" if negative else "") + ("0" if needed < width else "") + "." + digits + exponent
    return text.rjust(width)


def rule_text(desc, bits):
    """The field by the report's editing rules, from the exact value of the
    double (an independent model of the rules, in decimal arithmetic)."""
    x = double_of(bits)
    if not math.isfinite(x):
        return rule_non_finite(desc, bits)
    kind, width, digits = parse_descriptor(desc)
    negative = math.copysign(1.0, x) < 0
    magnitude = abs(Decimal(x))
    if kind == "F":
        rounded = format(magnitude.quantize(Decimal(10) ** -digits, rounding=ROUND_HALF_EVEN), "f")
        integer_digits, _, decimals = rounded.partition(".")
        return fixed_text(negative, integer_digits, decimals, width)
    significant, e = rounded_significant(magnitude, digits)
    if kind == "E":
        return exponent_text(negative, significant, e, width)
    fixed_width = width - 4 if kind == "G" else 20
    trailing = width - fixed_width
    if magnitude == 0:
        return fixed_text(negative, "0", "0" * (digits - 1), fixed_width) + " " * trailing
    if 0 <= e <= digits:
        integer_digits = significant[:e] if e > 0 else "0"
        return fixed_text(negative, integer_digits, significant[e:], fixed_width) + " " * trailing
    if kind == "G":
        return exponent_text(negative, significant, e, width)
    # Free format: one digit before the point and a three-digit exponent.
    text = ("-" if negative else "") + significant[0] + "." + significant[1:] \
        + "E%s%03d" % ("-" if e - 1 < 0 else "+", abs(e - 1))
    return text.rjust(width)


def disagreement_reason(desc, bits):
    x = double_of(bits)
    if not math.isfinite(x):
        return "NaN and infinities"
    if desc.startswith("G"):
        return "the exact binary value rounded once to d digits"
    return "exact rounding of the binary value"


def build(program, outdir):
    rng = random.Random(20240611)
    requests = []
    for desc in REAL_DESCRIPTORS:
        for b in real_values(desc, rng):
            requests.append("%s %016X" % (desc, b))
    for desc in INTEGER_DESCRIPTORS:
        for v in integer_values(desc, rng):
            requests.append("%s %d" % (desc, v))
    result = subprocess.run([program], input="\n".join(requests) + "\n", capture_output=True,
                            text=True, check=True)
    real_rows = []
    integer_rows = []
    disagreements = 0
    for line in result.stdout.splitlines():
        desc, value, rest = line.split(" ", 2)
        field = rest[1:-1]
        if desc in INTEGER_DESCRIPTORS:
            integer_rows.append("%s %s |%s|" % (desc, value, field))
            continue
        bits = int(value, 16)
        expected = rule_text(desc, bits)
        if expected != field:
            disagreements += 1
            real_rows.append("# reference library: |%s|; the report's rules (%s) give the row below"
                             % (field, disagreement_reason(desc, bits)))
            field = expected
        real_rows.append("%s %s |%s|" % (desc, value.lower(), field))
    header = [
        "# Field editing fixtures. Generated by tools/format_fixtures/make_fixtures.py from",
        "# an independent Fortran run-time library; do not edit by hand.",
        "# Row: DESCRIPTOR VALUE |FIELD|. DESCRIPTOR FREE is the 25-column free-format real,",
        "# FREEI the 11-column free-format integer.",
    ]
    with open(outdir + "/real_fields.txt", "w") as f:
        f.write("\n".join(header + ["# VALUE: the 64-bit pattern of the double in hexadecimal."]
                          + real_rows) + "\n")
    with open(outdir + "/integer_fields.txt", "w") as f:
        f.write("\n".join(header + ["# VALUE: the 32-bit integer in decimal."] + integer_rows) + "\n")
    print("%d real rows (%d differ from the reference), %d integer rows"
          % (len(real_rows) - disagreements, disagreements, len(integer_rows)))


if __name__ == "__main__":
    build(sys.argv[1], sys.argv[2])
