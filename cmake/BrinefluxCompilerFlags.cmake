# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# The signal engine's arithmetic is defined operation by operation in single precision, and the
# crusher re-quantises its input, so a one-bit difference upstream can become a whole quantisation
# step. No fast-math, no contraction into fused multiply-adds, no target-specific reordering.
add_library(brineflux_float_flags INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(brineflux_float_flags INTERFACE -fno-fast-math -ffp-contract=off)
endif()

# ccache with the source tree as base directory: build folders at the same depth (and fresh clones
# elsewhere) share cached objects, since paths inside the tree are hashed relative to the build.
# The launcher is a script (cmake/ccache-launcher.sh) that sets ccache's options for each compile.
find_program(BRINEFLUX_CCACHE ccache)
if(BRINEFLUX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.sh")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.sh")
endif()

# Debug information for what ships (the plug-in's three formats, the hosting kit and
# brineflux-render), so that the package target can split it off into brineflux-dbgsym and ship the
# binaries stripped (cmake/BrinefluxInstall.cmake). Release plus -g rather than RelWithDebInfo:
# RelWithDebInfo would compile at -O2, while -g alone changes no generated instruction, so the
# shipped audio code stays at JUCE's -O3 (the hosting kit at its -O1) and renders the same samples;
# tests/install/check-install.sh reads the optimisation back from the debug information. The test
# programs and benchmarks compile their own code without it. Sanitised builds keep their -g0.
# -g1 (functions and line tables: backtraces with files and lines) rather than full -g: full debug
# information for JUCE's modules at -O3 adds minutes to a cold build, for variables and types that
# a crash report from a plug-in seldom needs.
add_library(brineflux_shipped_debug_info INTERFACE)
if(BRINEFLUX_SANITIZER STREQUAL "")
    target_compile_options(brineflux_shipped_debug_info INTERFACE -g1)
endif()

# Sanitised builds (scripts/sanitizers.sh), one INTERFACE library of flags that every target
# compiling our code or JUCE's links last, so that its -O1 follows JUCE's -O3:
#
#   address  AddressSanitizer and UBSan, with clang. The plug-in's own code (what the fuzz targets
#            exercise) also carries libFuzzer's coverage instrumentation (-fsanitize=fuzzer-no-link,
#            see brineflux_apply_fuzzing_coverage), so one build runs the whole test suite and the
#            fuzz targets, which alone link libFuzzer's runtime. Where the instrumented code runs
#            without libFuzzer (the plug-in in a test host, the tools), the sanitiser runtime
#            answers the coverage hooks. With gcc there are no fuzz targets.
#   thread   ThreadSanitizer.
#
# Both compile at -O1 without debug information: sanitiser reports name functions from the symbol
# table and frame pointers. JUCE's graphics and user-interface modules, the bulk of JUCE's code and
# little of what the tests run time on, compile at -O0 there (a third of the time -O1 takes; see
# BrinefluxJuce.cmake). UBSan stops at the first report, except for the checks that
# tests/support/ubsan.supp silences narrowly inside JUCE's own code (signed-integer-overflow and
# function), which stay recoverable so that the suppressions can work; the test and fuzz programs,
# and scripts/sanitizers.sh for every program the suite starts, make every unsuppressed report
# fatal (tests/support/SanitizerDefaults.cpp).
add_library(brineflux_sanitizer_flags INTERFACE)
add_library(brineflux_fuzzing_flags INTERFACE)
set(BRINEFLUX_UBSAN_RECOVER -fno-sanitize-recover=undefined -fsanitize-recover=signed-integer-overflow)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND BRINEFLUX_UBSAN_RECOVER -fsanitize-recover=function)
endif()
set(BRINEFLUX_FUZZING_INSTRUMENTED OFF)

if(BRINEFLUX_SANITIZER STREQUAL "address")
    set(sanitizers address,undefined)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(BRINEFLUX_FUZZING_INSTRUMENTED ON)
        target_compile_options(brineflux_fuzzing_flags INTERFACE -fsanitize=fuzzer-no-link)
    endif()
    target_compile_options(brineflux_sanitizer_flags INTERFACE -O1 -g0 -fsanitize=${sanitizers} -fno-omit-frame-pointer
                                                               ${BRINEFLUX_UBSAN_RECOVER})
    target_link_options(brineflux_sanitizer_flags INTERFACE -fsanitize=${sanitizers})
elseif(BRINEFLUX_SANITIZER STREQUAL "thread")
    target_compile_options(brineflux_sanitizer_flags INTERFACE -O1 -g0 -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(brineflux_sanitizer_flags INTERFACE -fsanitize=thread)
elseif(NOT BRINEFLUX_SANITIZER STREQUAL "")
    message(FATAL_ERROR "BRINEFLUX_SANITIZER must be address, thread or empty")
endif()

function(brineflux_apply_sanitizer target)
    target_link_libraries(${target} PUBLIC brineflux_sanitizer_flags)
endfunction()

# Coverage for the fuzz targets, on the code they exercise (the plug-in's own), in the
# AddressSanitizer build with clang; nothing elsewhere.
function(brineflux_apply_fuzzing_coverage target)
    target_link_libraries(${target} PRIVATE brineflux_fuzzing_flags)
endfunction()

# Lets a plain executable use a static library that carries JUCE modules privately: it gets the
# library's include directories and compile definitions, without compiling the modules again.
function(brineflux_use_juce_library target library)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${library})
endfunction()

# The maths block functions (source/maths), in the current directory's targets: GCC notes that the
# ABI of the four-lane functions' AVX vectors differs, which does not matter for functions that are
# always inlined; the eight-lane functions are compiled with AVX-512 for their whole file, where
# GCC vectorises them properly (MathsBlockEightLanes.cpp says why), and run only on processors
# that have it.
function(brineflux_maths_block_flags)
    set(maths "${PROJECT_SOURCE_DIR}/source/maths")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set_source_files_properties("${maths}/MathsBlock.cpp" PROPERTIES COMPILE_OPTIONS -Wno-psabi)
    endif()
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        set_source_files_properties("${maths}/MathsBlockEightLanes.cpp" PROPERTIES
            COMPILE_OPTIONS "-mavx512f;-mavx512dq;-mavx512vl;-mavx512bw")
    endif()
endfunction()
