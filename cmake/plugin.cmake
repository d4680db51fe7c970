# lum_add_plugin(<name> DIR <dir> EXPORTS <map> SOURCES <files...> [INCLUDE_DIRS <dirs...>])
#
# Builds one plug-in: a shared library named <name>.so that links the frame, exports only what
# its version script lists, binds its own internal calls to itself (-Bsymbolic) and hides
# everything else. The plug-in's own directory comes first on the include path.
#
# Plug-ins are C++ without the C++ runtime: a host may be an old C program, and two plug-ins in
# one process must never bring two runtimes. No exceptions or RTTI, no thread-safe statics (no
# __cxa_guard calls), and libgcc linked statically; the frame's dependency test reads each
# plug-in's dynamic section to keep it so.
set(LUM_PLUGIN_CXX_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables)
set_property(GLOBAL PROPERTY LUM_PLUGINS "")

function(lum_add_plugin name)
  cmake_parse_arguments(P "" "DIR;EXPORTS" "SOURCES;INCLUDE_DIRS" ${ARGN})
  add_library(${name} SHARED ${P_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${P_EXPORTS}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
  target_include_directories(${name} PRIVATE ${P_DIR} ${P_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/frame)
  target_compile_options(${name} PRIVATE ${LUM_PLUGIN_CXX_FLAGS})
  target_link_libraries(${name} PRIVATE lumframe tinfo m)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${P_EXPORTS} -Wl,-Bsymbolic -Wl,--as-needed -Wl,--no-undefined -static-libgcc)
  set_property(GLOBAL APPEND PROPERTY LUM_PLUGINS ${name})
endfunction()

# lum_add_test(<name> [THREADS] SOURCES <files...> [LIBS <libs...>])
#
# A GoogleTest executable that links the simulated kernel driver ahead of libc, so that every
# plug-in it loads reaches the simulated boards, and the shared test support (plug-in loading,
# board fixtures). Plug-ins are loaded from LUM_PLUGIN_DIR at run time. THREADS marks a test of
# threads a plug-in runs: it is labelled "threads" and also runs in the ThreadSanitizer build
# (target lum_threaded_tests builds just these).
set_property(GLOBAL PROPERTY LUM_THREADED_TESTS "")
function(lum_add_test name)
  cmake_parse_arguments(T "THREADS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE lumsim lumtestsupport ${T_LIBS} GTest::gmock GTest::gtest_main dl pthread)
  target_compile_definitions(${name} PRIVATE "LUM_PLUGIN_DIR=\"${CMAKE_BINARY_DIR}/plugins\""
                                             "LUM_BUILD_DIR=\"${CMAKE_BINARY_DIR}\""
                                             "LUM_SOURCE_DIR=\"${CMAKE_SOURCE_DIR}\"")
  get_property(plugins GLOBAL PROPERTY LUM_PLUGINS)
  if(plugins)
    add_dependencies(${name} ${plugins})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(T_THREADS)
    set_tests_properties(${name} PROPERTIES LABELS threads)
    set_property(GLOBAL APPEND PROPERTY LUM_THREADED_TESTS ${name})
  endif()
endfunction()
