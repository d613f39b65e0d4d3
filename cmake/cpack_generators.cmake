# Read by cpack for each generator it runs. ZIP makes one zip per machine from the components
# that cmake/package.cmake gives it, each named with the version and the machine
# (dt510-1.0.0-win64.zip, dt510-1.0.0-dos.zip), the files at the zip's top: a DOS owner unpacks
# it into a folder of 8.3 names.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL ${CPACK_DT510_ZIPS})
  set(CPACK_COMPONENTS_GROUPING IGNORE)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  foreach(zip ${CPACK_DT510_ZIPS})
    string(TOUPPER ${zip} name)
    set(CPACK_ARCHIVE_${name}_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${zip})
  endforeach()
endif()
