# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 The sigsend developers
# Read by cpack before it builds each package. The package's architecture is that of the executable that was
# built: labelled with another machine's, it would install there and fail to run, so an executable that the
# table does not name stops cpack.
if(NOT EXISTS "${CPACK_SIGSEND_BINARY}")
  message(FATAL_ERROR "sigsend: ${CPACK_SIGSEND_BINARY} is missing; build it before cpack.")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/architectures.cmake)
sigsend_architecture("${CPACK_SIGSEND_BINARY}" arch)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${arch_DEBIAN})
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${arch_RPM})
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  message(FATAL_ERROR "sigsend: no package architecture is known for ${CPACK_SIGSEND_BINARY} "
                      "(ELF class/data/machine/float ${arch_HEADER}); add its row to cmake/architectures.txt.")
endif()

# dpkg-shlibdeps names the C library that the fallback depends on with the version it needs; without it,
# the name stands alone.
find_program(SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
if(CPACK_DEBIAN_PACKAGE_SHLIBDEPS AND NOT SHLIBDEPS_EXECUTABLE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
endif()

# Every licence of what the static build holds, and its bundled works as Debian and Fedora name them, from
# the documents package; deb-rebuild.cmake writes Static-Built-Using, which CPack does not know.
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_SIGSEND_STATIC_BUILT_USING "")
if(EXISTS "${CPACK_SIGSEND_PACKAGING}")
  file(READ "${CPACK_SIGSEND_PACKAGING}" packaging)
  string(JSON CPACK_RPM_PACKAGE_LICENSE GET "${packaging}" license)
  string(JSON CPACK_SIGSEND_STATIC_BUILT_USING GET "${packaging}" static_built_using)
  string(JSON CPACK_RPM_PACKAGE_PROVIDES GET "${packaging}" bundled)
endif()
