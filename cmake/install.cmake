# What `cmake --install` puts under the prefix, each to its standard place;
# the Debian package (debian/, `make package`) installs the same under /usr,
# its settings in /etc.
if(SOLNIKA_PACKAGE)
  set(CMAKE_INSTALL_PREFIX /usr)
endif()
include(GNUInstallDirs)

# The id the desktop entry, the metainfo and the icon are known by.
set(SOLNIKA_APP_ID org.solnika.solnika)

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
add_custom_command(OUTPUT ${changelog} COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/debian/changelog > ${changelog}
                   DEPENDS debian/changelog COMMENT "Compressing the changelog")
add_custom_target(man_pages ALL DEPENDS ${man_pages} ${changelog})
install(FILES ${changelog} debian/copyright doc/PRIVACY.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES server/nginx/solnika.conf server/nginx/solnika-tls.conf server/nginx/CERTIFICATES.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/nginx)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME solnika)

# The classroom server as a service, off until enabled, and its settings
# (in /etc for the package, under the prefix otherwise: /usr/local/etc);
# the template solnika-serve@NAME runs more of them, each on port NAME of
# the loopback unless its own settings say otherwise. systemd finds the
# units in lib/systemd/system of /usr and of /usr/local; the package puts
# them in /lib/systemd/system, where debhelper looks for them.
if(SOLNIKA_PACKAGE)
  set(settings_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default)
  set(units_dir /lib/systemd/system)
else()
  set(settings_dir ${CMAKE_INSTALL_SYSCONFDIR}/default)
  set(units_dir lib/systemd/system)
endif()
set(SOLNIKA_SETTINGS ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/solnika)
set(SOLNIKA_SERVICE_LISTEN 127.0.0.1:8080)
set(SOLNIKA_SERVICE_KEY_FILE /var/lib/solnika/teacher.key)
set(SOLNIKA_UNIT_ABOUT "The classroom server: `solnika --serve`, each pupil's browser tab a drill
# of its own. Off until enabled:
#     systemctl enable --now solnika-serve")
set(SOLNIKA_UNIT_DESCRIPTION "solnika classroom server (the drill in browser tabs)")
set(SOLNIKA_UNIT_LISTEN ${SOLNIKA_SERVICE_LISTEN})
set(SOLNIKA_UNIT_SETTINGS ${SOLNIKA_SETTINGS})
configure_file(packaging/solnika-serve.service.in ${CMAKE_BINARY_DIR}/packaging/solnika-serve.service @ONLY)
set(SOLNIKA_UNIT_ABOUT "One of several classroom servers (behind nginx, say), on port NAME of the
# loopback unless its settings say otherwise:
#     systemctl enable --now solnika-serve@8081 solnika-serve@8082")
set(SOLNIKA_UNIT_DESCRIPTION "solnika classroom server %i (the drill in browser tabs)")
set(SOLNIKA_UNIT_LISTEN 127.0.0.1:%i)
set(SOLNIKA_UNIT_SETTINGS ${SOLNIKA_SETTINGS}-%i)
configure_file(packaging/solnika-serve.service.in ${CMAKE_BINARY_DIR}/packaging/solnika-serve@.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/solnika-serve.service ${CMAKE_BINARY_DIR}/packaging/solnika-serve@.service
        DESTINATION ${units_dir})
install(FILES packaging/default DESTINATION ${settings_dir} RENAME solnika)
# The service's settings file and defaults, for solnika --help and for
# solnika --teacher-url, which reads them as the service does.
target_compile_definitions(
  solnika_options PRIVATE SOLNIKA_SETTINGS="${SOLNIKA_SETTINGS}" SOLNIKA_SERVICE_LISTEN="${SOLNIKA_SERVICE_LISTEN}"
                          SOLNIKA_SERVICE_KEY_FILE="${SOLNIKA_SERVICE_KEY_FILE}")

configure_file(data/solnika.desktop.in ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.desktop @ONLY)
configure_file(data/solnika.metainfo.xml.in ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/solnika.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SOLNIKA_APP_ID}.svg)
