# What `cmake --install` puts under the prefix, each to its standard place,
# and the Debian package CPack makes of it (`make package`).
include(GNUInstallDirs)

# The id the desktop entry, the metainfo and the icon are known by.
set(SOLNIKA_APP_ID org.solnika.solnika)

install(TARGETS solnika RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages, English and Japanese, compressed as Debian installs them: gzip
# -n keeps name and time out, so the same page gives the same bytes.
set(man_pages "")
foreach(lang en ja)
  if(lang STREQUAL en)
    set(src man/solnika.6.in)
    set(dest ${CMAKE_INSTALL_MANDIR}/man6)
  else()
    set(src man/${lang}/solnika.6.in)
    set(dest ${CMAKE_INSTALL_MANDIR}/${lang}/man6)
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${lang}/solnika.6)
  configure_file(${src} ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz COMMAND gzip -9nf -k ${page} DEPENDS ${page}
                     COMMENT "Compressing the ${lang} man page")
  list(APPEND man_pages ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${dest})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})

configure_file(data/solnika.desktop.in ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.desktop @ONLY)
configure_file(data/solnika.metainfo.xml.in ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/data/${SOLNIKA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/solnika.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${SOLNIKA_APP_ID}.svg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solnika)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "solnika developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drill in factorising quadratic expressions, in the terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A full-screen terminal drill in which pupils practise factorising\n\
quadratic expressions: (x+a)(x+b), (x+a)^2, (x+a)(x-a) and mixed problems,\n\
at up to three levels each. The screens are in Japanese.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the binary links come from dpkg-shlibdeps. SDL2 is opened
# only when a first sound is made, and without it the bell stands in: a
# recommendation, not a dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsdl2-2.0-0)
include(CPack)
