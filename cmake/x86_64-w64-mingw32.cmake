# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Cross build for Windows x64 on an x86-64 Debian machine (scripts/setup.sh --windows installs what
# it needs; scripts/check-windows.sh uses it):
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
#
# The compiler is Debian's MinGW-w64 GCC 12 with POSIX threads (g++-mingw-w64-x86-64-posix): the
# same GCC release as the native build's, so the same optimiser makes the audio code on both, and
# its libstdc++ has std::thread and std::mutex, which JUCE uses (the win32-threads flavour has
# neither). Clang 14 with --target=x86_64-w64-mingw32 compiles JUCE too, but would be a second
# compiler family for the audio path, with nothing that GCC fails at to gain.
#
# JUCE is the Windows tree of scripts/fetch-juce.sh --windows (the common patches, then those of
# scripts/juce-patches/windows/). The Windows headers that Debian 12's MinGW-w64 lacks come from
# Debian 13's packages (scripts/fetch-mingw-w64.sh), searched before the system's (-isystem): that
# folder holds only headers the system lacks, and newer copies of three UI Automation headers that
# the system has in an older form (without the provider interfaces JUCE uses, and with a parameter
# named `new`, which C++ refuses), which must win. expat, libpng and libsndfile, which Debian has no
# MinGW package of, are built from Debian's source packages (scripts/build-mingw-libraries.sh).
#
# Every program links the C runtime's support libraries, libstdc++ and winpthread statically
# (-static), so that it imports only DLLs that Windows itself has (scripts/check-windows.sh lists
# each program's imports and fails on any other). Programs of the build that run during the build
# (JUCE's VST3 helper, which writes moduleinfo.json) run under Wine (cmake/wine-launcher.sh), in a
# Wine prefix of the build folder's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only MinGW .pc files: those of the libraries built below, and the system's.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

get_filename_component(brineflux_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The newer Windows headers, asked for at every configure (the script answers at once from the cache
# once it has them), so that a changed list of headers moves the build to the new folder.
execute_process(
    COMMAND "${brineflux_source_dir}/scripts/fetch-mingw-w64.sh"
    OUTPUT_VARIABLE fetched
    RESULT_VARIABLE fetch_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "scripts/fetch-mingw-w64.sh failed (see above)")
endif()
string(REGEX REPLACE ".*\n" "" BRINEFLUX_MINGW_HEADERS "${fetched}")

# The C libraries that Debian has no MinGW package of (expat, libpng, libsndfile), built from
# Debian's source packages, each in a prefix of its own; likewise asked for at every configure.
execute_process(
    COMMAND "${brineflux_source_dir}/scripts/build-mingw-libraries.sh"
    OUTPUT_VARIABLE fetched
    RESULT_VARIABLE fetch_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "scripts/build-mingw-libraries.sh failed (see above)")
endif()
string(REPLACE "\n" ";" BRINEFLUX_MINGW_LIBRARIES "${fetched}")
set(brineflux_pkg_config_libdir "")
foreach(library_prefix IN LISTS BRINEFLUX_MINGW_LIBRARIES)
    list(APPEND CMAKE_FIND_ROOT_PATH "${library_prefix}")
    string(APPEND brineflux_pkg_config_libdir "${library_prefix}/lib/pkgconfig:")
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} "${brineflux_pkg_config_libdir}/usr/x86_64-w64-mingw32/lib/pkgconfig")
# The libraries are static: pkg-config names what each links in turn (libsndfile's codecs).
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments for pkg-config: the static libraries each library links")

# Searched before the system's headers (GCC searches -isystem folders before its built-in ones).
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${BRINEFLUX_MINGW_HEADERS}")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${BRINEFLUX_MINGW_HEADERS}")
set(CMAKE_RC_STANDARD_INCLUDE_DIRECTORIES "${BRINEFLUX_MINGW_HEADERS}")

# GCC cannot realign the stack to 32 or 64 bytes on Windows x64 (whose ABI guarantees 16), yet it
# spills AVX2 and AVX-512 vectors (the maths block functions' wider paths) with aligned moves, which
# fault on a stack that is only 16-byte aligned. The assembler encodes those moves as unaligned ones
# instead: the same arithmetic, on any alignment.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# No link time stamp in the PE header: the same sources link to the same bytes (the Windows check's
# records are keyed on them).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

set(BRINEFLUX_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "The Wine prefix that the build's Windows programs run in")
set(CMAKE_CROSSCOMPILING_EMULATOR "${brineflux_source_dir}/cmake/wine-launcher.sh;${BRINEFLUX_WINEPREFIX}")

# zlib for MinGW (libz-mingw-w64-dev) comes as a DLL and a static library: the static one.
set(ZLIB_USE_STATIC_LIBS ON)
