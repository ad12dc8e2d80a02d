# Installing (`make install`, `cmake --install`) and the Debian package (`make deb`, CPack): the
# reader and the kit, their manual pages, the sample magazine under share/vorx/sample with the
# tour script beside it, the desktop entry and its icon, bash completion for both programs.
include(GNUInstallDirs)

# The desktop entry opens the installed sample with the installed reader: their paths are known when installing (the prefix of
# `cmake --install --prefix`, or CPack's /usr), so the entry is written then.
install(CODE "
  set(VORX_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vorx\")
  set(VORX_SAMPLE_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/vorx/sample\")
  configure_file(\"${CMAKE_SOURCE_DIR}/dist/desktop/vorx.desktop.in\" \"${CMAKE_BINARY_DIR}/dist/vorx.desktop\" @ONLY)")

install(TARGETS vorx vorxkit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES dist/man/vorx.1 dist/man/vorxkit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/sample/vorx.AVD ${CMAKE_BINARY_DIR}/sample/vorx.cfg
              ${CMAKE_BINARY_DIR}/sample/simply.mod
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vorx/sample)
install(FILES sample/tour.script DESTINATION ${CMAKE_INSTALL_DATADIR}/vorx)
install(FILES ${CMAKE_BINARY_DIR}/dist/vorx.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/desktop/vorx.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# bash-completion loads a command's completion from the file of its name.
install(FILES dist/completion/vorx.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vorx)
install(FILES dist/completion/vorx.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME vorxkit)

# The manual pages and the completion hold every option and command --help lists.
add_test(NAME man_pages COMMAND ${CMAKE_SOURCE_DIR}/tools/check_man_pages ${CMAKE_SOURCE_DIR}/dist/man
         $<TARGET_FILE:vorx> $<TARGET_FILE:vorxkit> ${CMAKE_SOURCE_DIR}/dist/completion/vorx.bash)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorx)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "vorx maintainers <vorx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS disk magazine reader on a modelled VGA PC, and its editor's kit")
set(CPACK_PACKAGE_DESCRIPTION "A faithful re-creation of a DOS disk magazine reader for a VGA PC: the\n\
magazine's contents and articles on a split, hardware-scrolled 640x350 screen, sliding page\n\
turns, palette fades and module music, in a window or headless for scripted runs. With\n\
vorxkit, the kit editors use to make their own issues, and a sample magazine.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dpkg-shlibdeps names the libraries' packages
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY vorx)
include(CPack)
