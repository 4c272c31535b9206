# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
# Links the package metadata note (.note.package, owner FDO) into sigsend where the linker can write one
# (GNU ld 2.39 and later), and sets SIGSEND_PACKAGE_NOTE to its JSON, or to "" where there is none. The
# same executable ships in a .deb, an .rpm and an image, so the note names no distribution; its licence
# is sigsend's own, as it is written before the link says what else it takes.
include(CheckLinkerFlag)
include(${CMAKE_CURRENT_LIST_DIR}/architectures.cmake)
check_linker_flag(CXX "SHELL:-Xlinker --package-metadata={}" SIGSEND_LINKER_WRITES_PACKAGE_NOTE)

sigsend_architecture_row(multiarch "${CMAKE_LIBRARY_ARCHITECTURE}" note_arch)
# Only the characters that Debian allows in a version are taken, which need no escaping in JSON or on
# the linker's command line: a member whose value is empty or has others is left out.
set(SIGSEND_PACKAGE_NOTE "")
foreach(member type=generic name=${PROJECT_NAME} version=${PROJECT_VERSION} architecture=${note_arch_DEBIAN}
               license=MIT)
  if(member MATCHES "^([a-z]+)=([A-Za-z0-9][A-Za-z0-9._+~-]*)$")
    string(APPEND SIGSEND_PACKAGE_NOTE ",\"${CMAKE_MATCH_1}\":\"${CMAKE_MATCH_2}\"")
  endif()
endforeach()
string(REGEX REPLACE "^," "{" SIGSEND_PACKAGE_NOTE "${SIGSEND_PACKAGE_NOTE}}")

if(SIGSEND_LINKER_WRITES_PACKAGE_NOTE)
  # One argument to the linker: -Wl, would split the JSON at its commas.
  target_link_options(sigsend PRIVATE "SHELL:-Xlinker '--package-metadata=${SIGSEND_PACKAGE_NOTE}'")
else()
  message(STATUS "sigsend: the linker writes no package metadata note (--package-metadata)")
  set(SIGSEND_PACKAGE_NOTE "")
endif()
