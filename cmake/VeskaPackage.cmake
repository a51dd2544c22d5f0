# The Debian package, built by `cpack -G DEB` in the build directory from
# what `cmake --install` installs, under /usr. Its dependencies are the
# shared libraries the programs link (found by dpkg-shlibdeps); the desktop
# database, the MIME database and the icon cache are refreshed by the
# triggers of the Debian packages that own them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veska)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VESKA")
set(CPACK_PACKAGE_CONTACT "VESKA developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Thomson MO5 emulator")
# The long description under the summary, as lines of the control file.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "VESKA emulates the Thomson MO5, the French 8-bit home computer of 1984:"
       "a Motorola 6809, a 320 x 200 screen in 16 colours, a one-bit speaker, a"
       "cassette recorder, cartridges, two joysticks (the keypad or gamepads) and"
       "a light pen (the mouse). It comes with its own free boot ROM, veska-run"
       "(the machine without a window, for scripts), and the 6809 assembler"
       "veska-asm and disassembler veska-dis.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/veska-emulator/veska")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
