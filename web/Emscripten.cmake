# What the WebAssembly build (emcmake cmake) needs before the libraries and
# the tests are added: the header-only JSON library and GoogleTest, which
# Debian ships for the host only, and node to run the tests.

# nlohmann-json is headers only: the host's package serves here too. Its
# headers are copied apart, because the include folder it names (/usr/include)
# would put the host's C library before the WebAssembly one.
find_package(nlohmann_json 3.2 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
get_target_property(host_json_include nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
find_path(host_json_header nlohmann/json.hpp PATHS ${host_json_include} REQUIRED
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
file(COPY ${host_json_header}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/host-headers)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/host-headers)

# GoogleTest, built from Debian's sources (package googletest) for the tests
# under node. No threads: the module runs on one.
set(RURAZA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
if(NOT EXISTS ${RURAZA_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${RURAZA_GOOGLETEST_SOURCE}: "
                      "install Debian's googletest package, or set RURAZA_GOOGLETEST_SOURCE")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "")
set(INSTALL_GTEST OFF CACHE BOOL "")
set(gtest_disable_pthreads ON CACHE BOOL "")
add_subdirectory(${RURAZA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

# Node runs the test programs (emcmake names it). Node 18 and later have
# fetch(), which Emscripten's loader would then try on the module's file
# path; the tests use no threads.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
get_filename_component(emulator_name ${emulator} NAME)
if(emulator_name MATCHES "^node(js)?$")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${emulator} --no-experimental-fetch)
endif()

# Emscripten's linker runs its JavaScript tools with node, which must find
# their helpers (acorn) among Debian's node modules. Debian's own node looks
# there; another node (NodeSource's, say) is told where they are.
find_path(RURAZA_DEBIAN_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(RURAZA_DEBIAN_NODE_MODULES)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env
      "NODE_PATH=${RURAZA_DEBIAN_NODE_MODULES}:$ENV{NODE_PATH}")
endif()
