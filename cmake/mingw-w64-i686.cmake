# Cross-building the 32-bit Windows program with Debian's mingw-w64 (i686), tests run under Wine:
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_qelvora_mingw i686-w64-mingw32)
# The POSIX thread model: its C++ library has std::mutex and the rest of <thread>, which GoogleTest needs.
set(CMAKE_C_COMPILER ${_qelvora_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_qelvora_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_qelvora_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_qelvora_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is one self-contained file: no runtime DLL beside the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine, in a prefix inside the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
