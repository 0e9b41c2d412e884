# SPDX-License-Identifier: AGPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 Varno
# Writes the package's machine-readable copyright file: TEMPLATE (packaging/copyright.in) with its
# @BRINEFLUX_AGPL_TEXT@ line replaced by the text of LICENSE as a field's continuation lines (each
# line indented by one space, an empty line written as " .").
#
#   cmake -DTEMPLATE=... -DLICENSE=... -DOUTPUT=... -P BrinefluxCopyright.cmake
foreach(variable TEMPLATE LICENSE OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BrinefluxCopyright.cmake: ${variable} is not set")
    endif()
endforeach()

file(READ "${TEMPLATE}" template)
file(READ "${LICENSE}" text)

# Trailing space and empty lines are dropped; the text is handled as one string throughout, so
# that the semicolons in it stay characters rather than list separators.
string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
string(REGEX REPLACE "\n+$" "" text "${text}")
string(REPLACE "\n" "\n " text " ${text}")
# Each pass turns every other line of a run of empty lines into " ."; two passes cover any run.
foreach(pass 1 2)
    string(REPLACE "\n \n" "\n .\n" text "${text}")
endforeach()

string(FIND "${template}" "@BRINEFLUX_AGPL_TEXT@\n" at)
if(at EQUAL -1)
    message(FATAL_ERROR "BrinefluxCopyright.cmake: ${TEMPLATE} has no @BRINEFLUX_AGPL_TEXT@ line")
endif()
string(REPLACE "@BRINEFLUX_AGPL_TEXT@\n" "${text}\n" template "${template}")
file(WRITE "${OUTPUT}" "${template}")
