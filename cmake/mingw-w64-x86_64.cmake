# Cross-compiles the updater for 64-bit Windows from Debian with MinGW-w64 (posix threads, so
# std::thread and std::mutex work). Used by build-windows.sh:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVIK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVIK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVIK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVIK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVIK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian's JUCE lies in the host's multiarch folder, which a cross build does not search. Its
# CMake code is platform-neutral and its host tool (juceaide) runs on the build machine.
if(NOT JUCE_DIR)
    file(GLOB ORVIK_JUCE_CONFIG_DIRS /usr/lib/*/cmake/JUCE-*)
    list(SORT ORVIK_JUCE_CONFIG_DIRS)
    list(GET ORVIK_JUCE_CONFIG_DIRS -1 ORVIK_JUCE_CONFIG_DIR)
    set(JUCE_DIR "${ORVIK_JUCE_CONFIG_DIR}" CACHE PATH "Debian's JUCE CMake package")
endif()

# The MinGW runtime DLLs are not on a user's machine: link everything in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
