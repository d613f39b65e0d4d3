# Installed documentation and the Debian package that `cpack -G DEB` makes from the install.

find_program(DT510_GZIP gzip REQUIRED)

# dt510_gzip(TARGET INPUT OUTPUT): OUTPUT is INPUT compressed as Debian wants it, at the best
# ratio and without a name or a time stamp in the header, so builds are reproducible.
function(dt510_gzip target input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${DT510_GZIP} -9nc ${input} > ${output}
    DEPENDS ${input}
    COMMENT "Compressing ${output}")
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

# dt510_package(): the README, the licence, Debian's copyright file and the changelog under the
# documentation folder, and CPack's DEB generator with the project's version and description.
function(dt510_package)
  set(DT510_PACKAGE_MAINTAINER "dt510 developers <dt510@example.org>"
      CACHE STRING "Maintainer field of the Debian package")
  set(packaging ${PROJECT_SOURCE_DIR}/packaging)
  set(out ${PROJECT_BINARY_DIR}/packaging)
  configure_file(${packaging}/copyright.in ${out}/copyright @ONLY)
  configure_file(${packaging}/changelog.in ${out}/changelog @ONLY)
  dt510_gzip(dt510_changelog ${out}/changelog ${out}/changelog.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${out}/copyright
                ${out}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME dt510)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "dt510 developers")
  set(CPACK_PACKAGE_CONTACT ${DT510_PACKAGE_MAINTAINER})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one reading from a DT510 power meter over RS-232")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "dt510 asks a DT510 power meter on COM1 (a serial device chosen with DT510_COM1)
for six holding registers over Modbus ASCII at 9600 bit/s 7E1, and prints the
request, the reply, the raw register values and the active, reactive and
apparent power, RMS voltage, RMS current and power factor.
.
dt510-meter is a simulated meter on a pseudo-terminal, a tty or loopback TCP;
dt510-sim runs the same program on a simulated PC with a simulated meter.")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endfunction()
