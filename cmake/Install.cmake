# Installing as a Linux desktop program (cmake --install) and the Debian package (cpack).
include(GNUInstallDirs)

set(KALVORA_PACKAGE_MAINTAINER "${KALVORA_MAKER_NAME} <kalvora@nivra.com.tr>" CACHE STRING
    "maintainer of the Debian package: name <e-mail>")
set(KALVORA_RELEASE_DATE "2026-12-16" CACHE STRING "date of this release, YYYY-MM-DD")

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)
# The changelog's date is the release's, so that two builds of one release are equal.
execute_process(COMMAND date -u -d "${KALVORA_RELEASE_DATE} 12:00" "+%a, %d %b %Y %H:%M:%S +0000"
                OUTPUT_VARIABLE KALVORA_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)

configure_file(${packaging}/kalvora.desktop.in ${generated}/${KALVORA_APP_ID}.desktop @ONLY)
configure_file(${packaging}/metainfo.xml.in ${generated}/${KALVORA_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging}/copyright ${generated}/copyright @ONLY)
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
configure_file(${packaging}/kalvora.1 ${generated}/kalvora.1 @ONLY)
configure_file(${packaging}/kalvora-setup.1 ${generated}/kalvora-setup.1 @ONLY)

# Debian compresses manual pages and changelogs, without a time stamp in the gzip header.
set(compressed)
foreach(f kalvora.1 kalvora-setup.1 changelog)
  add_custom_command(OUTPUT ${generated}/${f}.gz
    COMMAND gzip -9nc ${generated}/${f} > ${generated}/${f}.gz
    DEPENDS ${generated}/${f} VERBATIM)
  list(APPEND compressed ${generated}/${f}.gz)
endforeach()
add_custom_target(kalvora_packaging ALL DEPENDS ${compressed})

# Qt's own Turkish texts (dialog buttons, context menus), loaded from share/kalvora first.
find_file(KALVORA_QT_TR_QM qtbase_tr.qm
          PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} /usr/share/qt6/translations
          NO_DEFAULT_PATH)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(data_dir ${CMAKE_INSTALL_DATADIR}/kalvora)

install(TARGETS kalvora kalvora-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# As Debian links its programs: every symbol bound at start, so the GOT can be read-only.
target_link_options(kalvora PRIVATE -Wl,-z,now)
target_link_options(kalvora-setup PRIVATE -Wl,-z,now)
# A stripped program (the package's) keeps no compiler identification either.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program kalvora kalvora-setup)
      execute_process(COMMAND objcopy --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    endforeach()
  endif()")
file(GLOB install_schema_files CONFIGURE_DEPENDS ${KALVORA_SCHEMA_DIR}/*.sql)
install(FILES ${install_schema_files} DESTINATION ${data_dir}/schema)
if(KALVORA_QT_TR_QM)
  install(FILES ${KALVORA_QT_TR_QM} DESTINATION ${data_dir}/translations)
endif()
install(FILES ${generated}/${KALVORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${KALVORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${packaging}/icons/hicolor/${size}x${size}/kalvora.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${KALVORA_APP_ID}.png)
endforeach()
install(FILES ${packaging}/icons/kalvora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${KALVORA_APP_ID}.svg)
install(FILES ${generated}/kalvora.1.gz ${generated}/kalvora-setup.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/copyright ${generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: scripts/package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trip records and reports for hauling companies")
set(CPACK_PACKAGE_DESCRIPTION [[Kalvora is a desktop program with which hauling companies record
the trips of their trucks and report on them: who drove, what was
carried where, how many tons, what premium was earned. Its screens
speak Turkish. One computer keeps its data in embedded Firebird,
several computers share it through a Firebird server.
.
kalvora-setup creates, upgrades and backs up installations.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KALVORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(KALVORA_MAKER_WEB)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KALVORA_MAKER_WEB}")
endif()
# Libraries linked at build time come from dpkg-shlibdeps; these are loaded at run time:
# the embedded engine (a plugin of the client library) and Qt's X11/Wayland platform plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, qt6-qpa-plugins")
# A secret store for the database password and the remembered login; fonts with every
# Turkish letter.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, fonts-dejavu-core")
# Several computers share the data through a server; gbak and isql for its administrator.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server, firebird3.0-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Only the program's own files: tests and benchmarks are never installed.
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
