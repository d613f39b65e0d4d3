# Installed documentation, the Debian package that `cpack -G DEB` makes from the install, and
# the zips for Windows and DOS owners that `cpack -G ZIP` makes (scripts/release.sh runs both).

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

# dt510_release_zip(COMPONENT PROGRAM-TARGET README-IN README-NAME): the zip COMPONENT holds the
# file that PROGRAM-TARGET builds, README-IN configured as README-NAME and the licence, both
# with CR LF line ends for the editors of Windows and DOS. Nothing of it is in the full install
# (the package); `cpack -G ZIP` installs each such component into a zip of its own. Appends
# COMPONENT to the caller's `zips` when the program is built on this machine.
function(dt510_release_zip component program readme_in readme_name)
  if(NOT TARGET ${program})
    return()
  endif()
  get_target_property(file ${program} DT510_FILE)
  set(out ${PROJECT_BINARY_DIR}/packaging/${component})
  configure_file(${readme_in} ${out}/${readme_name} @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${out}/LICENSE @ONLY NEWLINE_STYLE CRLF)
  install(PROGRAMS ${file} DESTINATION . COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES ${out}/${readme_name} ${out}/LICENSE DESTINATION .
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  set(zips ${zips} ${component} PARENT_SCOPE)
endfunction()

# dt510_package(): the owners' README (compressed, as policy asks for a document over 4 KB),
# the licence, Debian's copyright file, the changelog and the worked examples of
# docs/examples.md (as they are, ready to copy) under the documentation folder;
# CPack's DEB generator with the project's version and description, and its ZIP generator
# with one zip per machine (cmake/cpack_generators.cmake).
function(dt510_package)
  set(DT510_PACKAGE_MAINTAINER "dt510 developers <dt510@example.org>"
      CACHE STRING "Maintainer field of the Debian package")
  set(packaging ${PROJECT_SOURCE_DIR}/packaging)
  set(out ${PROJECT_BINARY_DIR}/packaging)
  configure_file(${packaging}/copyright.in ${out}/copyright @ONLY)
  configure_file(${packaging}/changelog.in ${out}/changelog @ONLY)
  dt510_gzip(dt510_changelog ${out}/changelog ${out}/changelog.gz)
  dt510_gzip(dt510_readme ${PROJECT_SOURCE_DIR}/README.md ${out}/README.md.gz)
  install(FILES ${out}/README.md.gz ${PROJECT_SOURCE_DIR}/LICENSE ${out}/copyright
                ${out}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(examples ${PROJECT_SOURCE_DIR}/examples)
  install(FILES ${examples}/dt510-log.service ${examples}/dt510-log.timer
                ${examples}/dt510-textfile.service ${examples}/dt510-textfile.timer
                ${examples}/home-assistant.yaml
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(PROGRAMS ${examples}/dt510-textfile DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

  set(zips "")
  dt510_release_zip(win64 dt510_windows ${packaging}/README-windows.txt.in README.txt)
  dt510_release_zip(dos dt510_com ${packaging}/README-dos.txt.in README.TXT)
  # A build for another machine makes no DOS program: its package carries the one built here.
  set(DT510_DOS_COM "" CACHE FILEPATH "A DT510.COM of another build, for a package that makes none")
  if(DT510_DOS_COM AND NOT TARGET dt510_com)
    install(FILES ${DT510_DOS_COM} DESTINATION ${CMAKE_INSTALL_DATADIR}/dt510)
  endif()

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
  # dpkg-shlibdeps looks up the libraries of this machine only: a package for another one
  # states its dependencies (scripts/release.sh).
  if(CMAKE_CROSSCOMPILING)
    set(debian_arch_aarch64 arm64)
    set(debian_arch_armv7l armhf)
    set(debian_arch_x86_64 amd64)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_arch_${CMAKE_SYSTEM_PROCESSOR}})
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  # The textfile example turns a record into metrics with jq.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS jq)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  # Read by cmake/cpack_generators.cmake: the zips this build can make.
  set(CPACK_DT510_ZIPS ${zips})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generators.cmake)
  include(CPack)
endfunction()
