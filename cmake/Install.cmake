# Headers, a CMake package and a pkg-config file. Both find the rest relative to themselves, so the tree can be moved.

include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zov)
install(DIRECTORY inc/zov DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT zov NAMESPACE zov:: FILE zovConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(zovConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zovConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH headers_from_libraries ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
file(CONFIGURE OUTPUT zov.pc @ONLY CONTENT [[
libdir=${pcfiledir}/..
includedir=${libdir}/@headers_from_libraries@

Name: zov
Description: @PROJECT_DESCRIPTION@
Version: @PROJECT_VERSION@
Cflags: -I${includedir}
Libs: -L${libdir} -lzov8veb_64
]])
install(FILES ${PROJECT_BINARY_DIR}/zov.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
