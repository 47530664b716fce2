# Installing the toy as a desktop game: the binary, the menu entry with its
# icons, the man page, the AppStream metainfo, the child's X session, the
# settings file and the README with its examples.
#
# Also run as a script (cmake -DIN=... -DOUT=... -P Install.cmake) to turn
# the window icon's PNG into bytes the program is built with.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 row)
  string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
  file(WRITE "${OUT}" "// Generated from ${IN}. Do not edit.\n${bytes}\n")
  return()
endif()

find_program(TIZZY_RSVG_CONVERT rsvg-convert)
if(NOT TIZZY_RSVG_CONVERT)
  message(FATAL_ERROR "The icons are drawn from data/tizzymop.svg with rsvg-convert: "
                      "run scripts/setup-debian (it installs librsvg2-bin)")
endif()

# The hicolor icons, and the window icon the program carries inside it.
set(tizzy_svg "${PROJECT_SOURCE_DIR}/data/tizzymop.svg")
set(tizzy_icon_files)
foreach(size 16 22 24 32 48 64 128 256)
  set(dir "${PROJECT_BINARY_DIR}/icons/${size}x${size}")
  add_custom_command(
    OUTPUT "${dir}/tizzymop.png"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${TIZZY_RSVG_CONVERT} --width=${size} --height=${size} --output "${dir}/tizzymop.png" "${tizzy_svg}"
    DEPENDS "${tizzy_svg}"
    COMMENT "Drawing the ${size} px icon"
    VERBATIM)
  list(APPEND tizzy_icon_files "${dir}/tizzymop.png")
  install(FILES "${dir}/tizzymop.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
set(tizzy_window_icon "${PROJECT_BINARY_DIR}/generated/window_icon_png.inc")
add_custom_command(
  OUTPUT "${tizzy_window_icon}"
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_BINARY_DIR}/icons/64x64/tizzymop.png -DOUT=${tizzy_window_icon} -P
          "${CMAKE_CURRENT_LIST_FILE}"
  DEPENDS "${PROJECT_BINARY_DIR}/icons/64x64/tizzymop.png" "${CMAKE_CURRENT_LIST_FILE}"
  VERBATIM)
add_custom_target(tizzy_icons ALL DEPENDS ${tizzy_icon_files} "${tizzy_window_icon}")
install(FILES "${tizzy_svg}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

install(TARGETS tizzymop RUNTIME DESTINATION "${TIZZY_INSTALL_BINDIR}")
# The window and sound module, where the binary looks for it (CMakeLists.txt).
if(TIZZY_SDL)
  install(TARGETS tizzymop_sdl LIBRARY DESTINATION "${TIZZY_MODULE_INSTALL_DIR}")
endif()
install(FILES "${PROJECT_SOURCE_DIR}/data/tizzymop.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_SOURCE_DIR}/data/org.tizzymop.tizzymop.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The X server's file that stops Ctrl+Alt+Fn is an example to copy: it holds
# for every session of the machine, so the parent decides.
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/data/examples/50-no-vt-switch.conf" DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")
# The settings file, all commented, where the toy reads it: /etc. An install
# under another prefix (/usr/local) leaves /etc alone and puts it with the
# examples, to copy by hand.
if(CMAKE_INSTALL_FULL_SYSCONFDIR STREQUAL "/etc")
  install(FILES "${PROJECT_SOURCE_DIR}/data/tizzymop.conf" DESTINATION "/etc")
else()
  install(FILES "${PROJECT_SOURCE_DIR}/data/tizzymop.conf" DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")
endif()

# The menu entry and the session name the binary by its full path, so a
# display manager finds it whatever its PATH. The path is only known once
# the prefix is (cmake --install --prefix may change it), so these are
# written when installing. The Wayland session runs the toy alone under
# cage, a compositor with no shortcuts of its own.
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/install_desktop_entries.cmake" @ONLY CONTENT [[
function(tizzy_under_prefix var path)
  if(NOT IS_ABSOLUTE "${path}")
    set(path "${CMAKE_INSTALL_PREFIX}/${path}")
  endif()
  set(${var} "${path}" PARENT_SCOPE)
endfunction()
tizzy_under_prefix(bindir "@TIZZY_INSTALL_BINDIR@")
tizzy_under_prefix(datadir "@CMAKE_INSTALL_DATADIR@")
set(TIZZY_BINARY "${bindir}/tizzymop")
set(out "@PROJECT_BINARY_DIR@/install-time")
configure_file("@PROJECT_SOURCE_DIR@/data/tizzymop.desktop.in" "${out}/applications/tizzymop.desktop" @ONLY)
configure_file("@PROJECT_SOURCE_DIR@/data/tizzymop-session.desktop.in" "${out}/xsessions/tizzymop.desktop" @ONLY)
configure_file("@PROJECT_SOURCE_DIR@/data/tizzymop-wayland-session.desktop.in" "${out}/wayland-sessions/tizzymop.desktop" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${out}/applications/tizzymop.desktop")
file(INSTALL DESTINATION "${datadir}/xsessions" TYPE FILE FILES "${out}/xsessions/tizzymop.desktop")
file(INSTALL DESTINATION "${datadir}/wayland-sessions" TYPE FILE FILES "${out}/wayland-sessions/tizzymop.desktop")
]])
install(SCRIPT "${PROJECT_BINARY_DIR}/install_desktop_entries.cmake")
