# Writes OUTPUT, a C++ source that holds the bytes of the catalog MO as the
# array NAME (and NAME_SIZE); an empty catalog when MO does not exist.
if(EXISTS ${MO})
  file(READ ${MO} hex HEX)
else()
  set(hex "")
endif()
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  "
       bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Written by the build from a message catalog: do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n\n"
  "extern \"C\" const std::uint8_t ${NAME}[] = {\n  ${bytes}0};\n"
  "extern \"C\" const std::size_t ${NAME}_SIZE = ${size};\n")
