# The signal engine's arithmetic is specified operation by operation in single precision, and the
# crusher re-quantises its input, so a one-bit difference upstream can become a whole quantisation
# step. No fast-math, no contraction into fused multiply-adds, no target-specific reordering.
add_library(brineflux_float_flags INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(brineflux_float_flags INTERFACE -fno-fast-math -ffp-contract=off)
endif()

# ccache with the source tree as base directory: build folders at the same depth (and fresh clones
# elsewhere) share cached objects, since paths inside the tree are hashed relative to the build.
# The launcher is a single script rather than a command list: JUCE passes the launcher on to the
# nested configure of its juceaide helper, which splits a list into separate arguments and fails.
find_program(BRINEFLUX_CCACHE ccache)
if(BRINEFLUX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.sh")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.sh")
endif()

# UBSan stops at the first report, except for signed-integer-overflow, which stays recoverable so
# that tests/support/ubsan.supp can silence one harmless report inside JUCE; the test and fuzz
# programs make every unsuppressed report fatal (tests/support/SanitizerDefaults.cpp).
set(BRINEFLUX_UBSAN_RECOVER -fno-sanitize-recover=undefined -fsanitize-recover=signed-integer-overflow)

function(brineflux_apply_sanitizer target)
    if(BRINEFLUX_FUZZ)
        if(NOT BRINEFLUX_SANITIZER STREQUAL "")
            message(FATAL_ERROR "BRINEFLUX_FUZZ brings its own sanitizers: leave BRINEFLUX_SANITIZER empty")
        endif()
        # Coverage for libFuzzer (its runtime is linked into the fuzz targets only), with ASan and
        # UBSan; line tables keep the crash reports readable.
        target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link,address,undefined ${BRINEFLUX_UBSAN_RECOVER}
                                                -fno-omit-frame-pointer -gline-tables-only)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    elseif(BRINEFLUX_SANITIZER STREQUAL "address")
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer ${BRINEFLUX_UBSAN_RECOVER})
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    elseif(BRINEFLUX_SANITIZER STREQUAL "thread")
        target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=thread)
    elseif(NOT BRINEFLUX_SANITIZER STREQUAL "")
        message(FATAL_ERROR "BRINEFLUX_SANITIZER must be address, thread or empty")
    endif()
endfunction()

# Lets a plain executable use a static library that carries JUCE modules privately: it gets the
# library's include directories and compile definitions, without compiling the modules again.
function(brineflux_use_juce_library target library)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${library})
endfunction()
