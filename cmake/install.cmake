# Installing the program like any Linux desktop program, and its Debian
# package: the binary, its read-only data, the desktop entry, the icon, the
# AppStream metadata, the manual page and the read-me page.
#
# The program finds its data relative to its own file (<prefix>/bin/lentiva
# reads <prefix>/share/lentiva/), so the binary and the data always go to
# "bin" and "share" under the same prefix, whatever GNUInstallDirs would say.

# The build folder's program reads the source tree's data and the read-me
# generated here, so that it runs without being installed.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/framework/uFiles.cpp PROPERTIES
  COMPILE_DEFINITIONS "LENTIVA_BUILD_DIR=\"${CMAKE_BINARY_DIR}\";LENTIVA_SOURCE_DATA_DIR=\"${CMAKE_SOURCE_DIR}/data\"")

if(NOT TARGET lentiva)
  return()
endif()

set(LENTIVA_DATA_DEST share/${LENTIVA_EXECUTABLE_NAME})
set(_gen ${CMAKE_BINARY_DIR}/generated)
# The release day as the changelog writes it. The day's count since 1970 is
# worked out from the date (as in the proleptic Gregorian calendar) and handed
# to CMake's clock through SOURCE_DATE_EPOCH, which it reads instead of the
# time of the build.
if(NOT LENTIVA_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([01][0-9])-([0-3][0-9])$")
  message(FATAL_ERROR "LENTIVA_RELEASE_DATE must read YYYY-MM-DD: ${LENTIVA_RELEASE_DATE}")
endif()
set(_parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
set(_i 0)
foreach(_part IN LISTS _parts)
  math(EXPR _i "${_i} + 1")
  string(REGEX REPLACE "^0+([0-9])" "\\1" _n${_i} "${_part}")
endforeach()
set(_year ${_n1})
if(_n2 LESS_EQUAL 2)
  math(EXPR _year "${_year} - 1")
  math(EXPR _month "${_n2} + 9")
else()
  math(EXPR _month "${_n2} - 3")
endif()
math(EXPR _era "${_year} / 400")
math(EXPR _yoe "${_year} - ${_era} * 400")
math(EXPR _doy "(153 * ${_month} + 2) / 5 + ${_n3} - 1")
math(EXPR _doe "${_yoe} * 365 + ${_yoe} / 4 - ${_yoe} / 100 + ${_doy}")
math(EXPR _release_epoch "(${_era} * 146097 + ${_doe} - 719468) * 86400")
set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${_release_epoch})
string(TIMESTAMP LENTIVA_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP _check "%Y-%m-%d" UTC)
if(_saved_epoch STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
else()
  set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")
endif()
if(NOT _check STREQUAL LENTIVA_RELEASE_DATE)
  message(FATAL_ERROR "The release day ${LENTIVA_RELEASE_DATE} came out as ${_check}")
endif()

# The addresses the metadata names, only where the sources are published.
set(LENTIVA_METAINFO_URLS "")
if(LENTIVA_PAGES_URL)
  set(LENTIVA_METAINFO_URLS "  <url type=\"homepage\">${LENTIVA_PAGES_URL}README.md</url>
  <screenshots>
    <screenshot type=\"default\">
      <caption>The main window</caption>
      <image>${LENTIVA_PAGES_URL}docs/main-window.png</image>
    </screenshot>
  </screenshots>
")
endif()

# The read-me page: README.md through the distribution's Markdown tool, with
# the pictures it shows beside it under the same relative names.
find_program(LENTIVA_MARKDOWN cmark-gfm)
if(NOT LENTIVA_MARKDOWN)
  message(FATAL_ERROR "cmark-gfm is needed to build the read-me page (scripts/install-deps.sh installs it)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
file(READ ${CMAKE_SOURCE_DIR}/README.md _readme)
string(REGEX MATCHALL "!\\[[^]]*\\]\\(([^) ]+)" _pictures "${_readme}")
set(_readme_dir ${CMAKE_BINARY_DIR}/ReadMe)
set(_readme_outputs ${_readme_dir}/index.html)
set(_readme_copies "")
foreach(_p ${_pictures})
  string(REGEX REPLACE "^!\\[[^]]*\\]\\(" "" _p "${_p}")
  # Only pictures of the source tree: no address, no absolute path, no way out.
  if(_p MATCHES "://" OR _p MATCHES "^/" OR _p MATCHES "(^|/)\\.\\.(/|$)")
    message(WARNING "README.md: picture ${_p} is not a file of the source tree; the read-me page shows it only when online")
    continue()
  endif()
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${_p})
    message(FATAL_ERROR "README.md shows ${_p}, which does not exist")
  endif()
  list(APPEND _readme_outputs ${_readme_dir}/${_p})
  list(APPEND _readme_copies COMMAND ${CMAKE_COMMAND} -E copy_if_different
       ${CMAKE_SOURCE_DIR}/${_p} ${_readme_dir}/${_p})
endforeach()
add_custom_command(
  OUTPUT ${_readme_outputs}
  COMMAND ${CMAKE_COMMAND} -DMARKDOWN=${LENTIVA_MARKDOWN} -DINPUT=${CMAKE_SOURCE_DIR}/README.md
          -DOUTPUT=${_readme_dir}/index.html -DTITLE=${LENTIVA_PRODUCT_NAME}
          -P ${CMAKE_SOURCE_DIR}/cmake/readme.cmake
  ${_readme_copies}
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/readme.cmake
  COMMENT "Read-me page from README.md"
  VERBATIM)

# Desktop entry, metadata, manual page and the package's documentation, all
# from the version block.
configure_file(${CMAKE_SOURCE_DIR}/packaging/lentiva.desktop.in ${_gen}/${LENTIVA_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/lentiva.metainfo.xml.in
               ${_gen}/${LENTIVA_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/docs/lentiva.1.in ${_gen}/lentiva.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${_gen}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${_gen}/changelog @ONLY)
# Compressed without a time stamp, so that the same sources give the same bytes.
foreach(_doc lentiva.1 changelog)
  add_custom_command(OUTPUT ${_gen}/${_doc}.gz
    COMMAND gzip -9nc ${_gen}/${_doc} > ${_gen}/${_doc}.gz
    DEPENDS ${_gen}/${_doc})
endforeach()
add_custom_target(lentiva_install_files ALL
  DEPENDS ${_readme_outputs} ${_gen}/lentiva.1.gz ${_gen}/changelog.gz)

install(TARGETS lentiva RUNTIME DESTINATION bin)
# Generators and placeholders stay in the source tree.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${LENTIVA_DATA_DEST}
  PATTERN ".*" EXCLUDE PATTERN "*.sh" EXCLUDE PATTERN "*.py" EXCLUDE PATTERN "*.cpp" EXCLUDE
  PATTERN "*.h" EXCLUDE PATTERN "*.cmake" EXCLUDE PATTERN "CMakeLists.txt" EXCLUDE
  PATTERN "*.md" EXCLUDE)
install(DIRECTORY ${_readme_dir}/ DESTINATION ${LENTIVA_DATA_DEST}/ReadMe)
install(FILES ${_gen}/${LENTIVA_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${_gen}/${LENTIVA_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${_gen}/lentiva.1.gz DESTINATION share/man/man1)
install(FILES ${_gen}/copyright ${_gen}/changelog.gz DESTINATION share/doc/${LENTIVA_EXECUTABLE_NAME})
set(_icons ${CMAKE_SOURCE_DIR}/data/Graphics/Icons)
install(FILES ${_icons}/Lentiva.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${LENTIVA_APP_ID}.svg)
foreach(_size 16 22 24 32 48 64 128 256)
  install(FILES ${_icons}/Lentiva-${_size}.png DESTINATION share/icons/hicolor/${_size}x${_size}/apps
          RENAME ${LENTIVA_APP_ID}.png)
endforeach()

# The Debian package: `make package`. Its dependencies come from the linked
# libraries through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LENTIVA_EXECUTABLE_NAME})
set(CPACK_PACKAGE_VERSION ${LENTIVA_PRODUCT_VERSION})
set(CPACK_PACKAGE_VENDOR ${LENTIVA_COMPANY_NAME})
set(CPACK_PACKAGE_CONTACT "${LENTIVA_AUTHOR} <${LENTIVA_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make the computer behave like a slower processor")
set(CPACK_PACKAGE_DESCRIPTION "Lentiva keeps worker threads busy for a chosen share of every cycle
and asleep for the rest, so every other program gets that much less
processor time. The burn share, the number of threads and the process
priority are set in a small window, which also shows the processor
usage; a watchdog ends the slowdown when the window stops responding.
A run can be started from the command line, also without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(LENTIVA_PAGES_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LENTIVA_PAGES_URL}README.md)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linked library names them: pictures in more
# formats, the desktop's opener for the read-me and web pages, the HTTP
# client of the update check, the sound output and sound file decoder, and
# the numerical library of the gamma function.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-image-formats-plugins, xdg-utils, libcurl4, libsdl2-2.0-0, libsndfile1, libalglib3.19")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

if(LENTIVA_TESTS_BUILT)
  # Installs into a temporary folder and runs the installed program from there.
  add_test(NAME InstalledProgram
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/installed_program_test.sh
                   ${CMAKE_BINARY_DIR} ${LENTIVA_APP_ID} ${CMAKE_SOURCE_DIR})
  set_tests_properties(InstalledProgram PROPERTIES LABELS install TIMEOUT 300)
  add_test(NAME IconsAreRenderedFromTheirSource
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/icons_test.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(IconsAreRenderedFromTheirSource PROPERTIES LABELS install)
endif()
