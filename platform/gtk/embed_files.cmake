# Writes a C++ source holding the bytes of each file, so that the program
# carries its icon and cursor inside itself.
#
# cmake -DSOURCE_DIR=<folder> -DFILES=<a|b|...> -DOUTPUT=<file.cpp> -P embed_files.cmake
# Each file is named by its path relative to SOURCE_DIR, with "/" between folders.

string(REPLACE "|" ";" files "${FILES}")
set(arrays "")
set(table "")
set(index 0)
foreach(name IN LISTS files)
    file(READ "${SOURCE_DIR}/${name}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
    string(APPEND arrays "const std::uint8_t file${index}[] = {\n    ${bytes}\n};\n")
    string(APPEND table "    {\"${name}\", file${index}},\n")
    math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from the files it names; do not edit.
#include \"platform/gtk/embedded_files.h\"

namespace qelvora::gtk {

namespace {

${arrays}
const EmbeddedFile files[] = {
${table}};

}  // namespace

std::span<const EmbeddedFile> embeddedFiles() { return files; }

}  // namespace qelvora::gtk
")

# Rewriting an unchanged file would rebuild the program for nothing.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
    if(previous STREQUAL content)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
