# cmake --install: the program folder <prefix>/lib/velquin/ holds the
# executables with Skin/, images/ and help/ beside them, as in the build tree;
# <prefix>/bin/ gets a link to each program; desktop entries and MIME types
# go to share/.
include(GNUInstallDirs)
set(VELQUIN_INSTALL_DIR "lib/velquin")

foreach(program orrindel corvane fennick sapphel)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION "${VELQUIN_INSTALL_DIR}")
    install(CODE "
      set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(MAKE_DIRECTORY \"\${_bin}\")
      file(CREATE_LINK \"../${VELQUIN_INSTALL_DIR}/${program}\" \"\${_bin}/${program}\" SYMBOLIC)
      message(STATUS \"Installing: \${_bin}/${program} -> ../${VELQUIN_INSTALL_DIR}/${program}\")")
  endif()
  set(_res "${PROJECT_SOURCE_DIR}/resources/${program}")
  if(EXISTS "${_res}/${program}.desktop.in")
    # Written at install time, so Exec names the prefix actually installed to.
    install(CODE "
      set(_apps \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
      configure_file(\"${_res}/${program}.desktop.in\" \"\${_apps}/${program}.desktop\" @ONLY)
      message(STATUS \"Installing: \${_apps}/${program}.desktop\")")
  endif()
  if(EXISTS "${_res}/${program}-mime.xml")
    install(FILES "${_res}/${program}-mime.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages"
            RENAME "velquin-${program}.xml")
  endif()
endforeach()

foreach(dir Skin images help)
  install(DIRECTORY "${VELQUIN_PROGRAM_DIR}/${dir}" DESTINATION "${VELQUIN_INSTALL_DIR}" OPTIONAL)
endforeach()
