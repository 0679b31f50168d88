# cmake --install: the program folder <prefix>/lib/velquin/ holds the
# executables with the update check's network module, Skin/, images/ and
# help/ beside them, as in the build tree;
# <prefix>/bin/ gets a link to each program. share/ gets what the desktop
# needs: a menu entry and a man page per program built, the record file
# types, the icons and the suite's AppStream metadata. cpack -G DEB packs the
# same tree under /usr (tools/package.sh).
include(GNUInstallDirs)
set(VELQUIN_INSTALL_DIR "lib/velquin")
set(_desktop "${PROJECT_SOURCE_DIR}/resources/desktop")
set(_man_built "${CMAKE_BINARY_DIR}/man")

set(_launchables "")
set(_binaries "")
set(_man_pages "")
foreach(program orrindel corvane fennick sapphel)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION "${VELQUIN_INSTALL_DIR}")
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(CREATE_LINK \"../${VELQUIN_INSTALL_DIR}/${program}\" \"\${_bin}/${program}\" SYMBOLIC)
    message(STATUS \"Installing: \${_bin}/${program} -> ../${VELQUIN_INSTALL_DIR}/${program}\")")
  install(CODE "
    set(VELQUIN_ENTRY_SOURCE \"${_desktop}/${program}.desktop\")
    set(VELQUIN_ENTRY_PROGRAM ${program})
    set(VELQUIN_ENTRY_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(VELQUIN_ENTRY_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(VELQUIN_ENTRY_WORK \"${CMAKE_BINARY_DIR}/desktop\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/VelquinDesktopEntry.cmake\")")

  # Man pages are kept as roff and installed compressed, as Debian has them.
  set(_page "${_man_built}/${program}.1.gz")
  add_custom_command(OUTPUT "${_page}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${_man_built}"
      COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${PROJECT_SOURCE_DIR}/resources/man/${program}.1"
              "${_page}"
      DEPENDS "${PROJECT_SOURCE_DIR}/resources/man/${program}.1" VERBATIM)
  list(APPEND _man_pages "${_page}")
  install(FILES "${_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

  list(APPEND _launchables "<launchable type=\"desktop-id\">${program}.desktop</launchable>")
  list(APPEND _binaries "<binary>${program}</binary>")
endforeach()
add_custom_target(velquin_man_pages ALL DEPENDS ${_man_pages})

# The programs load it from their own folder (ui/update_net.h).
install(TARGETS velquin_update_net LIBRARY DESTINATION "${VELQUIN_INSTALL_DIR}")

foreach(dir Skin images help)
  install(DIRECTORY "${VELQUIN_PROGRAM_DIR}/${dir}" DESTINATION "${VELQUIN_INSTALL_DIR}" OPTIONAL)
endforeach()

# Both record types for any program built: each recorder reads the other's.
install(FILES "${_desktop}/velquin-mime.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages"
        RENAME "velquin.xml")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/icons/hicolor"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons" FILES_MATCHING PATTERN "*.png" PATTERN "*.svg")
# The metadata names the programs that are built.
list(JOIN _launchables "\n  " VELQUIN_METAINFO_LAUNCHABLES)
list(JOIN _binaries "\n    " VELQUIN_METAINFO_BINARIES)
set(_metainfo "${CMAKE_BINARY_DIR}/example.velquin.Velquin.metainfo.xml")
configure_file("${_desktop}/example.velquin.Velquin.metainfo.xml.in" "${_metainfo}" @ONLY)
install(FILES "${_metainfo}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${_desktop}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/velquin")
# Gives /dev/uinput to the user at the seat, for injection through a uinput
# device where the desktop offers no other way (platform/evdev).
install(FILES "${PROJECT_SOURCE_DIR}/resources/udev/70-velquin-uinput.rules"
        DESTINATION "lib/udev/rules.d")

# The Debian package. Depends: comes from the shared libraries the programs
# link (dpkg-shlibdeps), plus Qt's X11 platform plugin, which they load at
# run time. Updating the MIME, menu and icon caches is left to the triggers of
# shared-mime-info, desktop-file-utils and the icon theme.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "velquin")
set(CPACK_PACKAGE_VENDOR "The Velquin developers")
set(CPACK_PACKAGE_CONTACT "The Velquin developers <maintainers@velquin.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop automation: record and repeat input, click and press keys automatically")
# The summary above is the synopsis line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velquin drives the mouse and the keyboard on an X11 desktop. Orrindel
records mouse and keyboard input into record files and repeats them, with
global hotkeys and a command line for schedulers; Corvane is its mouse-only
sibling; Fennick clicks automatically and Sapphel presses a key
automatically.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.velquin.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, hicolor-icon-theme")
set(CPACK_STRIP_FILES ON)
include(CPack)
