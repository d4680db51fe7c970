# cmake --install: the host library, the simulator, the tool, the public headers, pkg-config
# files and the CMake package (the plug-ins install themselves, see lum_add_plugin).
include(CMakePackageConfigHelpers)

install(TARGETS lumhost_shared LIBRARY DESTINATION ${LUM_INSTALL_LIBDIR} COMPONENT host
        NAMELINK_COMPONENT dev)
install(TARGETS lumsim LIBRARY DESTINATION ${LUM_INSTALL_LIBDIR} COMPONENT sim)
install(TARGETS lumdaq RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)

install(FILES
    ${CMAKE_SOURCE_DIR}/include/lumdaq/host.h
    ${CMAKE_SOURCE_DIR}/frame/lumcpu.h
    ${CMAKE_SOURCE_DIR}/frame/lumdevice.h
    ${CMAKE_SOURCE_DIR}/host/liblumhost/lumhost.h
    ${CMAKE_SOURCE_DIR}/sim/lumsim.h
  DESTINATION ${LUM_INSTALL_INCLUDEDIR} COMPONENT dev)

foreach(pc lumhost lumsim)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/templates/${pc}.pc.in ${CMAKE_BINARY_DIR}/install/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/install/${pc}.pc DESTINATION ${LUM_INSTALL_PKGCONFIGDIR} COMPONENT dev)
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/cmake/templates/lumdaqConfig.cmake.in
               ${CMAKE_BINARY_DIR}/install/lumdaqConfig.cmake @ONLY)
# The package is for this target's pointer size (the i386 build passes -m32 after the compiler
# checks, so their CMAKE_SIZEOF_VOID_P says 8).
set(_lum_sizeof_void_p ${CMAKE_SIZEOF_VOID_P})
if(LUM_ARCH STREQUAL "i386")
  set(CMAKE_SIZEOF_VOID_P 4)
endif()
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/lumdaqConfigVersion.cmake
  VERSION ${LUM_HOST_VERSION} COMPATIBILITY SameMajorVersion)
set(CMAKE_SIZEOF_VOID_P ${_lum_sizeof_void_p})
install(FILES ${CMAKE_BINARY_DIR}/install/lumdaqConfig.cmake ${CMAKE_BINARY_DIR}/install/lumdaqConfigVersion.cmake
  DESTINATION ${LUM_INSTALL_CMAKEDIR} COMPONENT dev)

# The tool's manual page and bash completion.
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/lumdaq.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
install(FILES ${CMAKE_SOURCE_DIR}/docs/man/lumdaq.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME lumdaq COMPONENT tool)
