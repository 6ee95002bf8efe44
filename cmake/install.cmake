# What `cmake --install` puts under the prefix, each to its standard place,
# and the Debian package CPack makes of it (`make package`).
# The package installs under /usr, its settings in /etc.
if(SOLNIKA_PACKAGE)
  set(CMAKE_INSTALL_PREFIX /usr)
endif()
include(GNUInstallDirs)

# The id the desktop entry, the metainfo and the icon are known by.
set(SOLNIKA_APP_ID org.solnika.solnika)

# Who the package names as its maintainer, with an address: whoever builds
# a package to hand on sets theirs (cmake -DSOLNIKA_MAINTAINER="Name <address>").
set(SOLNIKA_MAINTAINER "solnika developers <solnika@example.org>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")

# Installed stripped, as Debian's tools strip (no symbols, no .comment): the
# binary is a third of the size and carries no compiler banner.
install(TARGETS solnika RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(CMAKE_STRIP)
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/solnika\" COMMAND_ERROR_IS_FATAL ANY)")
endif()

# Man pages, English and Japanese, compressed as Debian installs them: gzip
# -n keeps name and time out, so the same page gives the same bytes.
set(man_pages "")
# Section 1, as the program is a user command in /usr/bin.
foreach(lang en ja)
  if(lang STREQUAL en)
    set(src man/solnika.1.in)
    set(dest ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    set(src man/${lang}/solnika.1.in)
    set(dest ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${lang}/solnika.1)
  configure_file(${src} ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz COMMAND gzip -9nf -k ${page} DEPENDS ${page}
                     COMMENT "Compressing the ${lang} man page")
  list(APPEND man_pages ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${dest})
endforeach()
# The changelog, as Debian keeps it in the package's documentation.
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog} COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog}
                   DEPENDS packaging/changelog COMMENT "Compressing the changelog")
add_custom_target(man_pages ALL DEPENDS ${man_pages} ${changelog})
install(FILES ${changelog} packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES server/nginx/solnika.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/nginx)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME solnika)

# The classroom server as a service, off until enabled, and its settings
# (in /etc for the package, under the prefix otherwise: /usr/local/etc).
# systemd finds the unit in lib/systemd/system of /usr and of /usr/local.
if(SOLNIKA_PACKAGE)
  set(settings_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default)
else()
  set(settings_dir ${CMAKE_INSTALL_SYSCONFDIR}/default)
endif()
set(SOLNIKA_SETTINGS ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/solnika)
configure_file(packaging/solnika-serve.service.in ${CMAKE_BINARY_DIR}/packaging/solnika-serve.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/solnika-serve.service DESTINATION lib/systemd/system)
install(FILES packaging/default DESTINATION ${settings_dir} RENAME solnika)

configure_file(data/solnika.desktop.in ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.desktop @ONLY)
configure_file(data/solnika.metainfo.xml.in ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/solnika.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SOLNIKA_APP_ID}.svg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solnika)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SOLNIKA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SOLNIKA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drill in factorising quadratic expressions, in the terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A full-screen terminal drill in which pupils practise factorising\n\
quadratic expressions: (x+a)(x+b), (x+a)^2, (x+a)(x-a) and mixed problems,\n\
at up to three levels each. The screens are in Japanese.\n\
.\n\
It is also a classroom server: solnika --serve gives every pupil's\n\
web browser tab a drill of its own from one process, with nothing to\n\
install on the pupils' computers. The service solnika-serve runs it\n\
sandboxed under a user of its own once enabled; its settings are in\n\
/etc/default/solnika.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
# The libraries the binary links come from dpkg-shlibdeps. SDL2 is opened
# only when a first sound is made, and without it the bell stands in: a
# recommendation, not a dependency.
# libqrencode is opened too, when --serve prints its address, but the
# server is half of what the package is for: a dependency as before.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqrencode4)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl2-2.0-0)
# /etc/default/solnika is the administrator's: kept across upgrades, gone on purge.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The same sources give the same package: every time stamp in it is the
# latest changelog entry's (a CPack project file sets it for cpack's run).
execute_process(COMMAND dpkg-parsechangelog -l ${CMAKE_SOURCE_DIR}/packaging/changelog -S Timestamp
                OUTPUT_VARIABLE SOLNIKA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR SOLNIKA_SOURCE_DATE_EPOCH STREQUAL "")
  string(TIMESTAMP SOLNIKA_SOURCE_DATE_EPOCH "%s" UTC)
endif()
configure_file(cmake/cpack_project.cmake.in ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
