# Installing (`make install`, `cmake --install`, and the Debian package's build in debian/): the
# reader with its window's module, the kit, their manual pages, the sample magazine under
# share/vorx/sample with the tour script beside it, the desktop entry with its icons and
# AppStream metadata, bash completion for both programs.
include(GNUInstallDirs)
include(${CMAKE_SOURCE_DIR}/dist/version.cmake)

# The desktop entry runs the installed reader in the installed sample's folder: their paths are
# known when installing (the prefix of `cmake --install --prefix`, or the package's /usr), so the
# entry is written then.
install(CODE "
  set(VORX_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vorx\")
  set(VORX_SAMPLE_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/vorx/sample\")
  configure_file(\"${CMAKE_SOURCE_DIR}/dist/desktop/vorx.desktop.in\" \"${CMAKE_BINARY_DIR}/dist/vorx.desktop\" @ONLY)")

install(TARGETS vorx vorxkit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window's module, private to the reader, where the installed reader looks for it
# (src/host/CMakeLists.txt): PREFIX/lib/vorx, the package's /usr/lib/<triplet>/vorx.
install(TARGETS vorx-window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vorx)
install(FILES dist/man/vorx.1 dist/man/vorxkit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/sample/vorx.AVD ${CMAKE_BINARY_DIR}/sample/vorx.cfg
              ${CMAKE_BINARY_DIR}/sample/simply.mod
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vorx/sample)
install(FILES sample/tour.script DESTINATION ${CMAKE_INSTALL_DATADIR}/vorx)
install(FILES ${CMAKE_BINARY_DIR}/dist/vorx.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The AppStream metadata, named by its component id (the file's name holds it, and only it).
file(GLOB VORX_METAINFO ${CMAKE_SOURCE_DIR}/dist/desktop/*.metainfo.xml)
install(FILES ${VORX_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The browser's reader as `make web` leaves it (build-web/www: page, scripts, wasm, the sample,
# the shelf's search), under share/vorx/web, where an installed `vorxkit export` and `vorxkit site`
# find it. `make install` names it when `make web` has made it; without it the kit asks for --web.
set(VORX_WEB_SITE "" CACHE PATH "the web build's site (build-web/www) to install under share/vorx/web")
if(VORX_WEB_SITE)
  if(NOT EXISTS ${VORX_WEB_SITE}/index.html)
    message(FATAL_ERROR "VORX_WEB_SITE=${VORX_WEB_SITE} holds no web build (make web makes one)")
  endif()
  install(DIRECTORY ${VORX_WEB_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorx/web)
endif()

# The icon: the drawing, and PNG pictures of it at the theme's usual sizes (48 is the one every
# desktop looks for; software centres take 64 and 128), rendered with rsvg-convert when the
# machine has it (librsvg2-bin: `make setup`, and the package's build).
install(FILES dist/desktop/vorx.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(VORX_RSVG_CONVERT rsvg-convert)
if(VORX_RSVG_CONVERT)
  set(VORX_ICONS "")
  foreach(size 16 22 24 32 48 64 128 256)
    set(icon ${CMAKE_BINARY_DIR}/dist/icons/${size}x${size}/vorx.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist/icons/${size}x${size}
      COMMAND ${VORX_RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${CMAKE_SOURCE_DIR}/dist/desktop/vorx.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/dist/desktop/vorx.svg
      COMMENT "Icon at ${size}x${size}")
    list(APPEND VORX_ICONS ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${VORX_ICONS})
else()
  message(STATUS "rsvg-convert not found: only the icon's drawing (SVG) is installed")
endif()

# bash-completion loads a command's completion from the file of its name: one file for both
# programs, under vorx, and vorxkit a link to it.
install(FILES dist/completion/vorx.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vorx)
install(CODE "
  file(CREATE_LINK vorx \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/vorxkit\"
       SYMBOLIC)")

# The manual pages and the completion hold every option and command --help lists.
add_test(NAME man_pages COMMAND ${CMAKE_SOURCE_DIR}/tools/check_man_pages ${CMAKE_SOURCE_DIR}/dist/man
         $<TARGET_FILE:vorx> $<TARGET_FILE:vorxkit> ${CMAKE_SOURCE_DIR}/dist/completion/vorx.bash)
