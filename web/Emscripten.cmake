# What the WebAssembly build (emcmake cmake) needs before the libraries and
# the tests are added: node to run the tests, and Debian's node modules for
# Emscripten's linker. (JSON headers and GoogleTest come as for any cross
# build: see the top CMakeLists.txt and tests/CMakeLists.txt.)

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

# Every visitor of the page loads its module: in this build the libraries are
# compiled for size and the module linked with link-time optimisation (about
# 9% smaller than -O2 objects linked with -Os).
add_compile_options(-Oz -flto)
add_link_options(-flto)
