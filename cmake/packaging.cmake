# The Debian package: both programs, the delivered database Pos.dat, the font aliases, and a menu
# entry and icon for each program. Build it with `cpack -G DEB` in the build folder.
include(GNUInstallDirs)
# cpack installs what is built and builds nothing itself: the shared build folder is built target by target.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Pos.dat is made by the wickset just built, from a fresh database: base data only, no demo shop.
set(tw_posdat ${CMAKE_BINARY_DIR}/Pos.dat)
add_custom_command(OUTPUT ${tw_posdat}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/posdat-source.db
  COMMAND $<TARGET_FILE:wickset> --single ${CMAKE_BINARY_DIR}/posdat-source.db
  COMMAND $<TARGET_FILE:wickset> --single ${CMAKE_BINARY_DIR}/posdat-source.db --backup ${tw_posdat} --force
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/posdat-source.db
  DEPENDS wickset
  COMMENT "Pos.dat: the delivered database"
  VERBATIM)
add_custom_target(posdat ALL DEPENDS ${tw_posdat})

install(TARGETS tallywick wickset RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/tallywick-start DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${tw_posdat} DESTINATION ${CMAKE_INSTALL_DATADIR}/tallywick)
install(FILES ${CMAKE_SOURCE_DIR}/reports/fonts/65-tallywick-cjk.conf DESTINATION /etc/fonts/conf.d)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tallywick.desktop ${CMAKE_SOURCE_DIR}/packaging/wickset.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tallywick.svg ${CMAKE_SOURCE_DIR}/packaging/wickset.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallywick)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "Tallywick")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Store management for retail and wholesale shops (Chinese interface)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tallywick developers <tallywick@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries are found by dpkg-shlibdeps; the Qt plug-ins and fonts are loaded at run time, so they are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6sql6-psql, fonts-noto-cjk, fonts-arphic-ukai, fontconfig, adwaita-icon-theme")
# The font aliases are a configuration file of the package (a conffile): removing the package keeps
# the file, which scripts/install-deps.sh installs too; only a purge removes it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/debian/conffiles)
include(CPack)
