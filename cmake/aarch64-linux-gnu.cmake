# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Cross build for arm64 Linux on an x86-64 Debian machine (scripts/setup.sh --arm64 installs what it
# needs; scripts/check-arm64.sh uses it):
#
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# Debian's g++-aarch64-linux-gnu compiles, the arm64 development packages of the host (multiarch,
# under /usr/lib/aarch64-linux-gnu) are linked, and pkg-config reads only their .pc files. Programs
# of the build that run during the build (JUCE's VST3 moduleinfo and LV2 manifest helpers) run under
# qemu-aarch64 in user mode on the arm64 C and C++ libraries of multiarch, where the dynamic loader
# looks for them. (Not the cross compiler's own copies under /usr/aarch64-linux-gnu: its C library
# is an older release than multiarch's, and a loader of one with the C library of the other hangs
# while loading a plug-in.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(BRINEFLUX_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${BRINEFLUX_QEMU_AARCH64}")

# Headers and libraries of the target only from the cross compiler's own tree and the arm64
# multiarch folders; programs from the build machine.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian's cross pkg-config knows the arm64 folders by itself, so every package found (expat, and
# JUCE's freetype, fontconfig, libpng, ...) is arm64's whatever the environment says.
find_program(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The package's Debian architecture (CPack would take the build machine's).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
