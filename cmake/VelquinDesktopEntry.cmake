# Installs one program's menu entry (run by cmake --install), its Exec and
# TryExec lines naming the program by its full installed path: KDE Plasma's compositor
# grants the input protocol the entry asks for (X-KDE-Wayland-Interfaces)
# only to the executable that path leads to, and reads a bare name as a file
# in its own working folder. Set by the caller: VELQUIN_ENTRY_SOURCE (the
# entry as kept in resources/desktop/), VELQUIN_ENTRY_PROGRAM, VELQUIN_ENTRY_BINDIR,
# VELQUIN_ENTRY_DATADIR (GNUInstallDirs' values) and VELQUIN_ENTRY_WORK (a
# folder of the build tree).
foreach(_var BINDIR DATADIR)
  if(IS_ABSOLUTE "${VELQUIN_ENTRY_${_var}}")
    set(_${_var} "${VELQUIN_ENTRY_${_var}}")
  else()
    set(_${_var} "${CMAKE_INSTALL_PREFIX}/${VELQUIN_ENTRY_${_var}}")
  endif()
endforeach()
set(_path "${_BINDIR}/${VELQUIN_ENTRY_PROGRAM}")
if(_path MATCHES "[\n\r\t]")
  message(FATAL_ERROR "the install prefix holds a control character: ${_path}")
endif()
# TryExec is a plain string: the value's escaping doubles every backslash.
string(REPLACE "\\" "\\\\" _try "${_path}")
# Exec is a command line, quoted where it holds a character the line
# reserves: within the quotes ", `, $ and \ are escaped with a backslash,
# then the value's escaping doubles every backslash.
set(_exec "${_path}")
if(NOT _exec MATCHES "^[A-Za-z0-9/._+-]+$")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _exec "${_exec}")
  string(REPLACE "\\" "\\\\" _exec "${_exec}")
  set(_exec "\"${_exec}\"")
endif()
file(READ "${VELQUIN_ENTRY_SOURCE}" _entry)
set(_p "${VELQUIN_ENTRY_PROGRAM}")
string(REPLACE "\nTryExec=${_p}\n" "\nTryExec=${_try}\n" _entry "${_entry}")
string(REPLACE "\nExec=${_p}\n" "\nExec=${_exec}\n" _entry "${_entry}")
string(REPLACE "\nExec=${_p} " "\nExec=${_exec} " _entry "${_entry}")
set(_made "${VELQUIN_ENTRY_WORK}/${VELQUIN_ENTRY_PROGRAM}.desktop")
file(WRITE "${_made}" "${_entry}")
file(INSTALL DESTINATION "${_DATADIR}/applications" TYPE FILE FILES "${_made}")
