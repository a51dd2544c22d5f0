# cmake -DIMAGE=<free ROM image> -DDESTINATION=<.../veska.sys> -P install_free_rom.cmake
#
# Copies the free ROM to DESTINATION when there is no file there or when
# the file there is a free ROM too (an older build, say). Any other file is a
# ROM image that the user put there and is left alone. The free ROM starts
# with the text "VESKA FREE ROM" at $C000, offset 0 of the image.
foreach(required IMAGE DESTINATION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "install_free_rom.cmake: -D${required}=... is required")
  endif()
endforeach()

string(HEX "VESKA FREE ROM" signature_hex)
string(LENGTH "VESKA FREE ROM" signature_length)

file(READ "${IMAGE}" image_head LIMIT ${signature_length} HEX)
if(NOT image_head STREQUAL signature_hex)
  message(FATAL_ERROR "${IMAGE} does not start with the free ROM's signature")
endif()

if(EXISTS "${DESTINATION}")
  file(READ "${DESTINATION}" present_head LIMIT ${signature_length} HEX)
  if(NOT present_head STREQUAL signature_hex)
    message(STATUS "${DESTINATION} is not the free ROM: left as it is")
    return()
  endif()
endif()
file(COPY_FILE "${IMAGE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
