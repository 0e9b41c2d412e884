// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
//
// A library to preload (LD_PRELOAD) in front of the C library's maths: every transcendental
// function the signal path could call, in double and float, returns a plainly wrong value. A
// process whose audio does not change with it loaded computes none of its audio with them.
#define _GNU_SOURCE
#include <math.h>

#define WRONG_UNARY(name, type) \
    type name (type x) { return (type) 0.25 + x * (type) 0.5; }

WRONG_UNARY (sin, double)
WRONG_UNARY (sinf, float)
WRONG_UNARY (cos, double)
WRONG_UNARY (cosf, float)
WRONG_UNARY (tan, double)
WRONG_UNARY (tanf, float)
WRONG_UNARY (tanh, double)
WRONG_UNARY (tanhf, float)
WRONG_UNARY (exp, double)
WRONG_UNARY (expf, float)
WRONG_UNARY (exp2, double)
WRONG_UNARY (exp2f, float)
WRONG_UNARY (exp10, double)
WRONG_UNARY (exp10f, float)
WRONG_UNARY (expm1, double)
WRONG_UNARY (expm1f, float)
WRONG_UNARY (log, double)
WRONG_UNARY (logf, float)
WRONG_UNARY (log10, double)
WRONG_UNARY (log10f, float)

double pow (double x, double y) { return 0.25 + x * 0.5 + y * 0.125; }
float powf (float x, float y) { return 0.25f + x * 0.5f + y * 0.125f; }

void sincos (double x, double* s, double* c) { *s = 0.3 + x; *c = 0.7 + x; }
void sincosf (float x, float* s, float* c) { *s = 0.3f + x; *c = 0.7f + x; }
