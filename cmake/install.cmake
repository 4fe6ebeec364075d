# What `cmake --install` adds beside the programs: the CMake package (find_package(Kelvara) gives
# Kelvara::core), the pkg-config file, and the Debian package made by CPack.
include(CMakePackageConfigHelpers)

set(KELVARA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvara)
install(EXPORT KelvaraTargets NAMESPACE Kelvara:: DESTINATION ${KELVARA_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KelvaraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KelvaraConfig.cmake INSTALL_DESTINATION ${KELVARA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KelvaraConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KelvaraConfig.cmake ${PROJECT_BINARY_DIR}/KelvaraConfigVersion.cmake
  DESTINATION ${KELVARA_CMAKE_DIR} COMPONENT Development)

# Relative to the .pc file's place, so an unpacked tree works with pkg-config --define-prefix too.
file(RELATIVE_PATH KELVARA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/kelvara.pc.in ${PROJECT_BINARY_DIR}/kelvara.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kelvara.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

set(CPACK_PACKAGE_NAME kelvara)
set(CPACK_PACKAGE_VENDOR "Kelvara")
set(CPACK_PACKAGE_CONTACT "Kelvara <kelvara@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Graph drawing with edges routed around vertices")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop program, a batch tool and a C++ library (with a Python module) that route the edges of a graph around its vertices.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries the programs and the module link (wxWidgets, cairo, graphviz, tinyxml, ...) become
# Depends; the package's own library is found in the staging tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
# The Python module runs without these; drawing needs matplotlib, route(G, pos) a networkx graph.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-networkx, python3-matplotlib")
if(KELVARA_PYTHON_DEPENDS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${KELVARA_PYTHON_DEPENDS}")
endif()
include(CPack)
