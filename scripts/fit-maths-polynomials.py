#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
"""Works out the coefficients of the polynomials in source/maths/Maths.h that are fitted over
their ranges (expPolynomialTail, sinPolynomial, cosPolynomial), and prints them as C++ hex-float
literals, lowest degree first, with the worst error of the rounded coefficients over the range.

Each is a Chebyshev interpolation (mpmath's chebyfit, at 50 digits), close to the best polynomial
of its degree, with its coefficients rounded to double. The exhaustive proofs
(tests/maths/MathsProofTest.cpp) are what shows that a set of coefficients gives every float
correctly rounded; this script only finds them. Needs Debian's python3-mpmath.

    scripts/fit-maths-polynomials.py
"""
import mpmath as mp

mp.mp.dps = 50
HAIR = 1.0001  # the reductions leave |r| a hair beyond their nominal bounds


def fit(f, a, b, n):
    poly = mp.chebyfit(f, [a, b], n)
    coefficients = [float(c) for c in poly][::-1]  # lowest degree first, rounded to double
    worst = 0
    for i in range(2001):
        x = a + (b - a) * i / 2000
        p = 0
        for c in reversed(coefficients):
            p = p * x + mp.mpf(c)
        worst = max(worst, abs(p - f(x)))
    return coefficients, worst


def exp_tail(r):  # (e^r - 1 - r) / r^2, for |r| <= ln 2 / 2
    return mp.mpf(1) / 2 if abs(r) < mp.mpf("1e-20") else (mp.exp(r) - 1 - r) / r**2


def sin_s(z):  # (sin r - r) / r^3 for z = r^2, |r| <= pi / 4
    if z < mp.mpf("1e-30"):
        return -mp.mpf(1) / 6
    r = mp.sqrt(z)
    return (mp.sin(r) - r) / (r * z)


def cos_c(z):  # (cos r - 1) / r^2 for z = r^2
    if z < mp.mpf("1e-30"):
        return -mp.mpf(1) / 2
    return (mp.cos(mp.sqrt(z)) - 1) / z


R = mp.log(2) / 2 * HAIR
Z = (mp.pi / 4 * HAIR) ** 2
for name, f, a, b, n, first in (("expPolynomialTail", exp_tail, -R, R, 10, "c2"),
                                ("sinPolynomial", sin_s, 0, Z, 6, "s3"),
                                ("cosPolynomial", cos_c, 0, Z, 7, "c2")):
    coefficients, worst = fit(f, a, b, n)
    print(f"{name} ({len(coefficients)} coefficients from {first}, worst error {mp.nstr(worst, 3)}):")
    print("    " + ", ".join(c.hex() for c in coefficients))
