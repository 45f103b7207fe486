# The tree inside another project (add_subdirectory, FetchContent): find_package(QuenorTools)
# there finds the tree's own programs and functions instead of an installed package.
if(PROJECT_IS_TOP_LEVEL)
  return()
endif()
include(CMakePackageConfigHelpers)
set(quenor_tree_package "${PROJECT_BINARY_DIR}/tree-package")
file(WRITE "${quenor_tree_package}/QuenorToolsConfig.cmake"
  "# The tool chain built in this build tree: its targets exist already.\n"
  "include(\"${PROJECT_SOURCE_DIR}/cmake/QuenorToolsFunctions.cmake\")\n")
write_basic_package_version_file("${quenor_tree_package}/QuenorToolsConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
if(DEFINED CMAKE_FIND_PACKAGE_REDIRECTS_DIR)
  # CMake 3.24 and later look here first.
  configure_file("${quenor_tree_package}/QuenorToolsConfig.cmake"
    "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/quenortools-config.cmake" COPYONLY)
  configure_file("${quenor_tree_package}/QuenorToolsConfigVersion.cmake"
    "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/quenortools-config-version.cmake" COPYONLY)
else()
  set(QuenorTools_DIR "${quenor_tree_package}" CACHE PATH
      "The Quenor tool chain's CMake package: the one of the subproject")
endif()
