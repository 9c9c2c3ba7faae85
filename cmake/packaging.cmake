# Two Debian packages, built by `cpack -G DEB` (scripts/package): `durak`, the client with its
# desktop entry and icon, and `durak-server`, the server with its systemd unit, settings and the
# scripts that make its user, its data folder and its keys file. docs/operations.md tells an
# operator what they install.

include(GNUInstallDirs)

set(DURAK_TITLE "Бито!")
set(DURAK_VERSION "1.0.0")
# Whoever publishes the packages puts their own address here.
set(DURAK_PACKAGE_MAINTAINER "The ${DURAK_TITLE} developers <maintainers@users.noreply.c-seed-ee392c6f.example>"
    CACHE STRING "The Maintainer field of the Debian packages")

# What Debian expects beside every package's files: the copyright, the changelog and the manual
# pages, compressed the way dpkg wants them (gzip -9n: no name or time inside, so a build repeats).
set(durak_package_docs ${CMAKE_BINARY_DIR}/package-docs)
file(MAKE_DIRECTORY ${durak_package_docs})
foreach(page changelog durak.6 durak-server.8)
  execute_process(COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/debian/${page}
                  OUTPUT_FILE ${durak_package_docs}/${page}.gz)
endforeach()

if(TARGET durak)
  # A game's program lives in /usr/games, as the section says.
  install(TARGETS durak RUNTIME DESTINATION games COMPONENT client)
  install(FILES ${durak_package_docs}/durak.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT client)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${durak_package_docs}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/durak COMPONENT client)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/client/durak.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/client/durak.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT client)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/durak COMPONENT client)
endif()
if(TARGET durak-server)
  install(TARGETS durak-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/server/durak-server.service
          DESTINATION lib/systemd/system COMPONENT server)
  # Absolute: the settings belong in /etc whatever the prefix.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/server/server.json DESTINATION /etc/durak-server COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/operations.md ${PROJECT_SOURCE_DIR}/docs/server-protocol.md
                ${PROJECT_SOURCE_DIR}/docs/server-storage.md ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
                ${durak_package_docs}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/durak-server COMPONENT server)
  install(FILES ${durak_package_docs}/durak-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME durak)
set(CPACK_PACKAGE_VERSION ${DURAK_VERSION})
set(CPACK_PACKAGE_VENDOR "The ${DURAK_TITLE} developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The debugging information stays in the build; the packages carry the programs alone.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DURAK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries each program links come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME durak)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION games)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "${DURAK_TITLE} - online Durak, the Russian card game\nThe player's client of an online multiplayer game of Durak: sign in under a\nnickname, play at tables of 2 to 6 against people and bots, win coins, buy\ncosmetics, keep friends. All of the game's texts are Russian. Without a\nserver configured it starts one inside itself.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME durak-server)
# A network service, not a game a person plays: its program stays in /usr/bin.
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "postgresql")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/server/conffiles;${PROJECT_SOURCE_DIR}/packaging/server/postinst;${PROJECT_SOURCE_DIR}/packaging/server/prerm;${PROJECT_SOURCE_DIR}/packaging/server/postrm")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "${DURAK_TITLE} - the game server (durak-server)\nThe entry and game servers of the ${DURAK_TITLE} card game, run by systemd as\ntheir own user, with the accounts in SQLite under /var/lib/durak-server or in\nPostgreSQL, where several servers share one economy. Settings:\n/etc/durak-server/server.json; keys: /etc/durak-server/keys.env.")

include(CPack)
