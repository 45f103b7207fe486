# The build steps of a Quenor project: quenor_expand, quenor_sprite_library and
# quenor_debug_table add custom commands that run the tool chain's programs
# (Quenor::brismond, Quenor::ilbgen, Quenor::dbgdat), their products in the current build
# folder, rebuilt when a file they read changes.
include_guard(GLOBAL)

# The absolute form of path, relative paths taken from the current source folder.
function(_quenor_absolute var path)
  get_filename_component(absolute "${path}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(${var} "${absolute}" PARENT_SCOPE)
endfunction()

# The absolute form of path, relative paths taken from the current build folder.
function(_quenor_product var path)
  get_filename_component(absolute "${path}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(${var} "${absolute}" PARENT_SCOPE)
endfunction()

# quenor_expand(<var> <source>... [INCLUDE_DIRS <dir>...] [LIBRARY_DIRS <dir>...]
#               [OPTIONS <option>...])
# Expands each source with brismond into <name>.asm in the current build folder (the
# extension of the name replaced, as brismond replaces it) and sets <var> to the list of
# the .asm files' full paths. Include files not found in the current build folder are
# looked for in each INCLUDE_DIRS folder, macro libraries not found beside the source in
# each LIBRARY_DIRS folder (relative folders are the source folder's); OPTIONS are more
# brismond options (--listing=FILE keeps the listing of repeated calls, which is not
# written otherwise). Touching the source, an include file or a macro library it read
# expands it again.
function(quenor_expand var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDE_DIRS;LIBRARY_DIRS;OPTIONS")
  set(dir_options)
  foreach(dir IN LISTS arg_INCLUDE_DIRS)
    _quenor_absolute(dir "${dir}")
    list(APPEND dir_options "--include-dir=${dir}")
  endforeach()
  foreach(dir IN LISTS arg_LIBRARY_DIRS)
    _quenor_absolute(dir "${dir}")
    list(APPEND dir_options "--library-dir=${dir}")
  endforeach()
  set(products)
  foreach(source IN LISTS arg_UNPARSED_ARGUMENTS)
    _quenor_absolute(source_path "${source}")
    get_filename_component(name "${source_path}" NAME)
    string(FIND "${name}" "." dot REVERSE)
    if(dot EQUAL -1)
      set(product_name "${name}asm")
    else()
      string(SUBSTRING "${name}" 0 ${dot} stem)
      set(product_name "${stem}.asm")
    endif()
    set(product "${CMAKE_CURRENT_BINARY_DIR}/${product_name}")
    # The depfile's names are read from the current build folder, where brismond runs.
    cmake_policy(PUSH)
    if(POLICY CMP0116)
      cmake_policy(SET CMP0116 NEW)
    endif()
    add_custom_command(OUTPUT "${product}"
      COMMAND Quenor::brismond "--output=${product}" "--depfile=${product}.d" --no-listing
              ${dir_options} ${arg_OPTIONS} -- "${source_path}"
      DEPENDS "${source_path}" Quenor::brismond
      DEPFILE "${product}.d"
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      COMMENT "Expanding ${source}"
      VERBATIM)
    cmake_policy(POP)
    list(APPEND products "${product}")
  endforeach()
  set(${var} "${products}" PARENT_SCOPE)
endfunction()

# quenor_sprite_library(<library> MASK <mask> [DIRECTORY <dir>])
# Packs the files of <dir> (default: the current source folder) that the DOS wildcard
# <mask> matches into the ILB library <library> (relative: in the current build folder).
# Touching a sprite packs the library again, and so does a file added to or removed from
# the folder, so a new sprite that matches is picked up.
function(quenor_sprite_library library)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MASK;DIRECTORY" "")
  if(NOT arg_MASK)
    message(FATAL_ERROR "quenor_sprite_library(${library}): MASK <mask> is needed")
  endif()
  if(NOT arg_DIRECTORY)
    set(arg_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  _quenor_absolute(directory "${arg_DIRECTORY}")
  _quenor_product(product "${library}")
  set(mask "${directory}/${arg_MASK}")
  # The folder the mask searches: its time stamp changes when an entry comes or goes.
  string(REPLACE "\\" "/" searched "${mask}")
  get_filename_component(searched "${searched}" DIRECTORY)
  cmake_policy(PUSH)
  if(POLICY CMP0116)
    cmake_policy(SET CMP0116 NEW)
  endif()
  add_custom_command(OUTPUT "${product}"
    COMMAND Quenor::ilbgen "--depfile=${product}.d" -- "${mask}" "${product}"
    DEPENDS "${searched}" Quenor::ilbgen
    DEPFILE "${product}.d"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    COMMENT "Packing ${arg_MASK} into ${library}"
    VERBATIM)
  cmake_policy(POP)
endfunction()

# quenor_debug_table(<output> <text file>)
# Turns the text file (relative: in the current source folder) into the debug table
# <output> (relative: in the current build folder) with dbgdat.
function(quenor_debug_table output text_file)
  _quenor_absolute(text_path "${text_file}")
  _quenor_product(product "${output}")
  add_custom_command(OUTPUT "${product}"
    COMMAND Quenor::dbgdat "--output=${product}" -- "${text_path}"
    DEPENDS "${text_path}" Quenor::dbgdat
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    COMMENT "Building the debug table ${output}"
    VERBATIM)
endfunction()
