// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// Defaults for the sanitizer runtimes of the test and fuzz programs, so that a plain run (ctest,
// or the program started by hand) stops at the first report. The *SAN_OPTIONS environment
// variables still override them. Without a sanitizer nothing reads these.
#ifndef BRINEFLUX_UBSAN_SUPPRESSIONS
#error "BRINEFLUX_UBSAN_SUPPRESSIONS names the UBSan suppressions file"
#endif

extern "C"
{
    __attribute__ ((used, visibility ("default"))) const char* __ubsan_default_options()
    {
        return "halt_on_error=1:print_stacktrace=1:suppressions=" BRINEFLUX_UBSAN_SUPPRESSIONS;
    }

    __attribute__ ((used, visibility ("default"))) const char* __tsan_default_options()
    {
        return "halt_on_error=1:second_deadlock_stack=1";
    }
}
