# What an install puts where: the programs, their man pages (compressed, as man reads them
# on a Linux system), the documents, the licence (in Debian's machine-readable copyright
# form beside Linux programs) and the CMake package that find_package(QuenorTools) reads.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUENOR_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quenor-tools)
set(QUENOR_PACKAGE_DIR ${CMAKE_INSTALL_DATAROOTDIR}/cmake/QuenorTools)
set(quenor_staged ${PROJECT_BINARY_DIR}/staged)

install(TARGETS brismond ilbgen dbgdat EXPORT QuenorToolsTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The language server beside them, an imported target too (a project may run it in a test
# or name its path in an editor's settings that it writes).
set(quenor_man_programs brismond ilbgen dbgdat)
if(QUENOR_LSP)
  install(TARGETS brismond-lsp EXPORT QuenorToolsTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND quenor_man_programs brismond-lsp)
endif()
install(FILES README.md DESTINATION ${QUENOR_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${QUENOR_DOC_DIR}/docs FILES_MATCHING PATTERN "*.md")

# Man pages and the changelog compressed as Debian wants them (gzip -9n: no name or time
# in the header, so a rebuild gives the same bytes); on Windows, and without gzip, as
# they are.
find_program(QUENOR_GZIP gzip)
set(quenor_man_pages)
set(quenor_changelog ${PROJECT_SOURCE_DIR}/changelog)
if(QUENOR_GZIP AND NOT WIN32)
  set(quenor_compressed)
  set(quenor_compressed_files changelog)
  foreach(program ${quenor_man_programs})
    list(APPEND quenor_compressed_files man/${program}.1)
  endforeach()
  foreach(file ${quenor_compressed_files})
    set(staged_file ${quenor_staged}/${file})
    add_custom_command(OUTPUT ${staged_file}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${staged_file}
      COMMAND ${QUENOR_GZIP} -9 -n -f ${staged_file}
      DEPENDS ${PROJECT_SOURCE_DIR}/${file}
      VERBATIM)
    list(APPEND quenor_compressed ${staged_file}.gz)
  endforeach()
  add_custom_target(quenor_compressed_docs ALL DEPENDS ${quenor_compressed})
  foreach(program ${quenor_man_programs})
    list(APPEND quenor_man_pages ${quenor_staged}/man/${program}.1.gz)
  endforeach()
  set(quenor_changelog ${quenor_staged}/changelog.gz)
else()
  foreach(program ${quenor_man_programs})
    list(APPEND quenor_man_pages ${PROJECT_SOURCE_DIR}/man/${program}.1)
  endforeach()
endif()
install(FILES ${quenor_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${quenor_changelog} DESTINATION ${QUENOR_DOC_DIR})

if(WIN32)
  install(FILES LICENSE DESTINATION ${QUENOR_DOC_DIR})
else()
  # Debian's copyright file: the licence's text under a header naming it (Expat is
  # Debian's name for this MIT licence), each line indented, empty lines as " .".
  file(STRINGS LICENSE quenor_license_lines)
  set(quenor_copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: quenor-tools\n\n"
    "Files: *\n")
  foreach(line IN LISTS quenor_license_lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
      string(APPEND quenor_copyright "Copyright: ${CMAKE_MATCH_1}\nLicense: Expat\n")
    elseif(line STREQUAL "" AND quenor_license_started)
      string(APPEND quenor_copyright " .\n")
    elseif(NOT line STREQUAL "" AND NOT line STREQUAL "MIT License")
      string(APPEND quenor_copyright " ${line}\n")
      set(quenor_license_started TRUE)
    endif()
  endforeach()
  file(WRITE ${quenor_staged}/copyright ${quenor_copyright})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  install(FILES ${quenor_staged}/copyright DESTINATION ${QUENOR_DOC_DIR})
endif()

# The CMake package: the imported programs Quenor::brismond, Quenor::ilbgen and
# Quenor::dbgdat, and the functions.
install(EXPORT QuenorToolsTargets NAMESPACE Quenor:: DESTINATION ${QUENOR_PACKAGE_DIR})
file(WRITE ${quenor_staged}/QuenorToolsConfig.cmake
  "# The Quenor tool chain: its programs as imported targets, and the functions that add\n"
  "# their build steps.\n"
  "include(\"\${CMAKE_CURRENT_LIST_DIR}/QuenorToolsTargets.cmake\")\n"
  "include(\"\${CMAKE_CURRENT_LIST_DIR}/QuenorToolsFunctions.cmake\")\n")
write_basic_package_version_file(${quenor_staged}/QuenorToolsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${quenor_staged}/QuenorToolsConfig.cmake
              ${quenor_staged}/QuenorToolsConfigVersion.cmake
              cmake/QuenorToolsFunctions.cmake
        DESTINATION ${QUENOR_PACKAGE_DIR})

if(NOT WIN32)
  # The one thing lintian reports that is chosen: the programs are linked statically.
  install(FILES cmake/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME quenor-tools)
endif()
