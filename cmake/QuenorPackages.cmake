# The packages cpack makes: a .deb and a .tgz on Linux, a .zip on Windows, from what the
# install rules put in place.
set(CPACK_PACKAGE_NAME quenor-tools)
set(CPACK_PACKAGE_VENDOR "the Quenor tool chain developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Quenor tool chain: macro expander, sprite library packer, debug table builder")
# Lines of at most 80 characters, as Debian's control file wants them.
set(CPACK_PACKAGE_DESCRIPTION
    "The build tools of the Quenor operating-system project as native programs:\n"
    "brismond expands Quenor macro assembly into plain assembly, ilbgen packs\n"
    "sprite files into an ILB library and dbgdat turns a text file into a debug\n"
    "table. brismond and ilbgen write dependency files for make and ninja, and a\n"
    "CMake package adds their build steps to a CMake project. brismond-lsp, a\n"
    "language server, gives editors brismond's diagnostics, definitions, hover and\n"
    "completion.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "Quenor tool chain maintainers <tools@quenor.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)  # the .exe files, man pages, documents and licence for Windows
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Directories the package shares with others belong to root, 0755, as dpkg makes them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The C++ runtime is linked in; what is left (the C library) dpkg-shlibdeps names.
find_program(QUENOR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUENOR_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_ARCHIVE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
include(CPack)
