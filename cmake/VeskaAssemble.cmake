# veska_assemble(NAME <target> SOURCE <file.asm> OUTPUT <file.bin>
#                [BASE <addr> SIZE <n>] [FILL <byte>] [LISTING <file>]
#                [SYMBOLS <file>] [INCLUDE_DIRS <dir>...] [DEFINES <NAME=VALUE>...])
#
# Assembles SOURCE with veska-asm at build time into OUTPUT and adds the
# custom target NAME (built by default) that stands for it. BASE and SIZE
# make a fixed-size image, e.g. BASE 0xC000 SIZE 16384 for a 16 KiB ROM.
# Relative SOURCE paths are taken from the current source directory,
# relative OUTPUT, LISTING and SYMBOLS paths from the current binary
# directory. The command runs again when veska-asm, SOURCE or any file that
# SOURCE includes changes: veska-asm writes the INCLUDE'd files into a
# dependency file that the build tool reads.
include_guard(GLOBAL)

function(veska_assemble)
  cmake_parse_arguments(PARSE_ARGV 0 ARG ""
    "NAME;SOURCE;OUTPUT;BASE;SIZE;FILL;LISTING;SYMBOLS" "INCLUDE_DIRS;DEFINES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "veska_assemble: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required NAME SOURCE OUTPUT)
    if(NOT ARG_${required})
      message(FATAL_ERROR "veska_assemble: ${required} is required")
    endif()
  endforeach()
  if((DEFINED ARG_BASE) AND NOT (DEFINED ARG_SIZE) OR (DEFINED ARG_SIZE) AND NOT (DEFINED ARG_BASE))
    message(FATAL_ERROR "veska_assemble: BASE and SIZE go together")
  endif()

  get_filename_component(source "${ARG_SOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(depfile "${output}.d")
  set(outputs "${output}")
  set(arguments -o "${output}" --depfile "${depfile}")
  if(DEFINED ARG_BASE)
    list(APPEND arguments --base "${ARG_BASE}" --size "${ARG_SIZE}")
  endif()
  if(DEFINED ARG_FILL)
    list(APPEND arguments --fill "${ARG_FILL}")
  endif()
  foreach(kind LISTING SYMBOLS)
    if(ARG_${kind})
      get_filename_component(path "${ARG_${kind}}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
      string(TOLOWER "${kind}" option)
      list(APPEND arguments "--${option}" "${path}")
      list(APPEND outputs "${path}")
      get_filename_component(path_dir "${path}" DIRECTORY)
      file(MAKE_DIRECTORY "${path_dir}")
    endif()
  endforeach()
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND arguments -I "${dir}")
  endforeach()
  foreach(definition IN LISTS ARG_DEFINES)
    list(APPEND arguments -D "${definition}")
  endforeach()

  get_filename_component(output_dir "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${output_dir}")
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND veska-asm ${arguments} "${source}"
    DEPENDS veska-asm "${source}"
    DEPFILE "${depfile}"
    COMMENT "Assembling ${ARG_SOURCE}"
    VERBATIM)
  add_custom_target(${ARG_NAME} ALL DEPENDS ${outputs})
endfunction()
