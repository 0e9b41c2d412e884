# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Installs Brineflux where Linux hosts and users look for it, and packages the same tree as a .deb:
#
#   <prefix>/lib/vst3/Brineflux.vst3   the VST3 module (hosts scan /usr/lib/vst3, /usr/local/lib/vst3)
#   <prefix>/lib/lv2/Brineflux.lv2     the LV2 bundle (the same for lib/lv2)
#   <prefix>/bin/brineflux             the standalone application
#   <prefix>/bin/brineflux-render      the render tool, which finds ../lib/vst3/Brineflux.vst3
#   <prefix>/share/man/man1/           their manual pages, made from their --help by help2man
#   <prefix>/share/applications/, share/icons/hicolor/scalable/apps/, share/metainfo/
#                                      the standalone application's desktop entry, icon and
#                                      AppStream metadata
#   <prefix>/share/doc/brineflux/      copyright (machine-readable) and changelog.gz
#
#   cmake --install build --prefix /usr/local     # or DESTDIR=... for a staging tree
#   cmake --build build --target package           # build/brineflux_<version>_<arch>.deb, and
#                                                  # build/brineflux-dbgsym_<version>_<arch>.ddeb
#
# The bundles' folders are fixed by the formats, not by GNUInstallDirs: hosts look in lib/vst3 and
# lib/lv2, never in a multiarch library folder.
get_target_property(brineflux_vst3_artefact Brineflux_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(brineflux_lv2_artefact Brineflux_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

# Directories a package creates are 0755 whatever the umask of the machine that builds it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(DIRECTORY "${brineflux_vst3_artefact}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${brineflux_lv2_artefact}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(PROGRAMS "$<TARGET_FILE:Brineflux_Standalone>" DESTINATION bin RENAME brineflux)
if(TARGET brineflux-render)
    install(TARGETS brineflux-render RUNTIME DESTINATION bin)
endif()

# The release's version and date come from the Debian changelog, which must name this version:
# the date stamps the manual pages, so that the same release builds the same pages.
set(brineflux_changelog "${PROJECT_SOURCE_DIR}/packaging/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${brineflux_changelog}")
execute_process(
    COMMAND dpkg-parsechangelog -l "${brineflux_changelog}" -SVersion
    COMMAND_ERROR_IS_FATAL ANY
    OUTPUT_VARIABLE brineflux_changelog_version
    OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(
    COMMAND dpkg-parsechangelog -l "${brineflux_changelog}" -STimestamp
    COMMAND_ERROR_IS_FATAL ANY
    OUTPUT_VARIABLE brineflux_release_timestamp
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT brineflux_changelog_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog's latest entry is ${brineflux_changelog_version}, the project is "
                        "${PROJECT_VERSION}: add an entry for this release")
endif()

set(brineflux_package_docs "${CMAKE_BINARY_DIR}/package-docs")
file(MAKE_DIRECTORY "${brineflux_package_docs}")

# share/doc/brineflux: the copyright file (packaging/copyright.in with the AGPL's text from LICENSE)
# and the changelog, compressed without a name or time stamp, as Debian's tools compress it.
add_custom_command(
    OUTPUT "${brineflux_package_docs}/copyright"
    COMMAND "${CMAKE_COMMAND}" "-DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/copyright.in"
            "-DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE" "-DOUTPUT=${brineflux_package_docs}/copyright"
            -P "${CMAKE_CURRENT_LIST_DIR}/BrinefluxCopyright.cmake"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${PROJECT_SOURCE_DIR}/LICENSE"
            "${CMAKE_CURRENT_LIST_DIR}/BrinefluxCopyright.cmake"
    VERBATIM)
add_custom_command(
    OUTPUT "${brineflux_package_docs}/changelog.gz"
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh "${brineflux_changelog}" "${brineflux_package_docs}/changelog.gz"
    DEPENDS "${brineflux_changelog}"
    VERBATIM)
set(brineflux_package_doc_files "${brineflux_package_docs}/copyright" "${brineflux_package_docs}/changelog.gz")

# The manual pages, from each program's --help and --version (help2man runs the built programs;
# neither opens a window, an audio device or a plug-in to answer). Not in sanitised builds, which
# are never installed.
if(BRINEFLUX_SANITIZER STREQUAL "")
    find_program(BRINEFLUX_HELP2MAN help2man)
    if(NOT BRINEFLUX_HELP2MAN)
        message(FATAL_ERROR "help2man is missing (it writes the manual pages): run scripts/setup.sh, or apt-get install help2man")
    endif()

    # brineflux_add_manpage(<name> <target> <one-line description>)
    # In a cross build, help2man runs each program through the emulator (cmake/aarch64-linux-gnu.cmake),
    # by a script of the program's own name, which the page's title takes.
    function(brineflux_add_manpage name target description)
        set(page "${brineflux_package_docs}/${name}.1")
        set(program "$<TARGET_FILE:${target}>")
        if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
            list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" emulator)
            set(program "${CMAKE_BINARY_DIR}/emulated/$<TARGET_FILE_NAME:${target}>")
            file(GENERATE OUTPUT "${program}"
                CONTENT "#!/bin/sh\nexec \"${emulator}\" \"$<TARGET_FILE:${target}>\" \"$@\"\n"
                FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
        add_custom_command(
            OUTPUT "${page}.gz"
            COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${brineflux_release_timestamp}"
                    "${BRINEFLUX_HELP2MAN}" --no-info --section=1 "--name=${description}"
                    "--output=${page}" "${program}"
            COMMAND gzip -9nf "${page}"
            DEPENDS ${target}
            VERBATIM)
        set_property(DIRECTORY APPEND PROPERTY brineflux_manpages "${page}.gz")
    endfunction()

    brineflux_add_manpage(brineflux Brineflux_Standalone "ducked, tempo-synced, reverberant wash effect")
    if(TARGET brineflux-render)
        brineflux_add_manpage(brineflux-render brineflux-render "render audio files through the Brineflux plug-in")
    endif()
    get_property(brineflux_manpages DIRECTORY PROPERTY brineflux_manpages)
    install(FILES ${brineflux_manpages} DESTINATION share/man/man1)
endif()

add_custom_target(brineflux_package_docs ALL DEPENDS ${brineflux_package_doc_files} ${brineflux_manpages})

set(brineflux_app_id audio.varno.Brineflux)
install(FILES "packaging/${brineflux_app_id}.desktop" DESTINATION share/applications)
install(FILES "packaging/${brineflux_app_id}.svg" DESTINATION share/icons/hicolor/scalable/apps)
install(FILES "packaging/${brineflux_app_id}.metainfo.xml" DESTINATION share/metainfo)
install(FILES ${brineflux_package_doc_files} DESTINATION share/doc/brineflux)
# lintian finds no error or warning in the package, so it ships no overrides. Should a check ever
# not fit a plug-in package, its override goes in packaging/lintian-overrides, with the reason, and
# is installed as share/lintian/overrides/brineflux (tests/install/check-install.sh compares them).
if(EXISTS "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides")
    install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME brineflux)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brineflux)
set(CPACK_PACKAGE_VENDOR Varno)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# One string, one line per line of the control file's description (CPack indents them).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ducked, tempo-synced, reverberant wash effect (VST3, LV2, standalone)")
set(CPACK_PACKAGE_DESCRIPTION
"Brineflux turns its input into a ducked, tempo-synced, reverberant and
optionally degraded wash, mixed back with the dry signal. Four knobs drive it:
Space, Grit, Drift and Melt.

This package holds the effect as a VST3 module and an LV2 bundle for DAWs to
load, as a standalone application that plays from an audio input to an audio
output, and brineflux-render, which runs audio files through the plug-in
without a DAW.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Varno <packages@varno.audio>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the binaries themselves (dpkg-shlibdeps over every ELF file installed).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Standalone loads libjack when it runs, and offers JACK where there is a JACK server (JACK 2,
# or PipeWire's JACK interface); ALSA needs neither.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
# The binaries ship stripped; their debug information goes to brineflux-dbgsym (a .ddeb beside the
# .deb), under usr/lib/debug/.build-id/, where debuggers find it by each binary's build ID.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
include(CPack)
