# Where an installation puts things, relative to the prefix (cmake --install --prefix P).
#
# Each target installs its libraries under its own multiarch directory, so that an i386 and an
# x86_64 installation share one prefix:
#   bin/lumdaq
#   lib/<triplet>/liblumhost.so.1, liblumsim.so, pkgconfig/*.pc, cmake/lumdaq/*.cmake
#   lib/<triplet>/lumdaq/plugins/drv_*.so
#   include/lumdaq/*.h
#   share/man/man1/lumdaq.1
include(GNUInstallDirs)
if(LUM_ARCH STREQUAL "i386")
  set(LUM_MULTIARCH i386-linux-gnu)
  set(LUM_DEB_ARCH i386)
else()
  set(LUM_MULTIARCH x86_64-linux-gnu)
  set(LUM_DEB_ARCH amd64)
endif()
set(LUM_INSTALL_LIBDIR lib/${LUM_MULTIARCH})
set(LUM_INSTALL_PLUGINDIR ${LUM_INSTALL_LIBDIR}/lumdaq/plugins)
set(LUM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/lumdaq)
set(LUM_INSTALL_CMAKEDIR ${LUM_INSTALL_LIBDIR}/cmake/lumdaq)
set(LUM_INSTALL_PKGCONFIGDIR ${LUM_INSTALL_LIBDIR}/pkgconfig)
# The plug-in directory as the host library sees it from its own directory, and as lumdaq sees
# it from bin/: the installed tree can be moved as a whole.
set(LUM_PLUGINDIR_FROM_LIBDIR lumdaq/plugins)
set(LUM_LIBDIR_FROM_BINDIR ../${LUM_INSTALL_LIBDIR})
# The host library's interface version: the soname changes when the C API breaks.
set(LUM_HOST_VERSION 1.0.0)
set(LUM_HOST_SOVERSION 1)
