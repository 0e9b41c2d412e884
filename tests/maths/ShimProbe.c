// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
//
// Prints what the C library's maths functions return for one input each, calling them at run
// time: run with and without the wrong-maths library preloaded, the two outputs must differ on
// every line, which shows that the preloaded library reaches a process's calls.
#define _GNU_SOURCE
#include <math.h>
#include <stdio.h>

int main (void)
{
    volatile double x = 0.375;
    volatile float xf = 0.375f;
    double s, c;
    float sf, cf;
    sincos (x, &s, &c);
    sincosf (xf, &sf, &cf);
    printf ("sin %a\nsinf %a\ncos %a\ncosf %a\ntan %a\ntanf %a\ntanh %a\ntanhf %a\n", sin (x), (double) sinf (xf),
            cos (x), (double) cosf (xf), tan (x), (double) tanf (xf), tanh (x), (double) tanhf (xf));
    printf ("exp %a\nexpf %a\nexp2 %a\nexp2f %a\nexp10 %a\nexp10f %a\nlog10 %a\nlog10f %a\n", exp (x),
            (double) expf (xf), exp2 (x), (double) exp2f (xf), exp10 (x), (double) exp10f (xf), log10 (x),
            (double) log10f (xf));
    printf ("pow %a\npowf %a\nsincos %a %a\nsincosf %a %a\n", pow (x, x), (double) powf (xf, xf), s, c,
            (double) sf, (double) cf);
    return 0;
}
