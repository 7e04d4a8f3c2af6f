# Windows builds of Debian's JUCE. Debian removes the zlib, libpng and libjpeg copies that JUCE
# bundles and builds against the system's libraries instead; MinGW has zlib but no libpng or
# libjpeg. So on Windows:
#   - zlib comes from MinGW's own package;
#   - juce_graphics is compiled from a copy of its unity file in which the PNG and JPEG loaders
#     are replaced by ours, which decode and encode through the Windows Imaging Component
#     (platform/WicImageFormats.cpp), the platform's own codecs.
find_library(ORVIK_MINGW_ZLIB z REQUIRED)
target_link_libraries(orvik_juce PUBLIC "${ORVIK_MINGW_ZLIB}" windowscodecs ole32 uuid)

get_target_property(orvik_graphics_sources juce_graphics INTERFACE_SOURCES)
set(orvik_graphics_unity "${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp")
list(FIND orvik_graphics_sources "${orvik_graphics_unity}" orvik_graphics_index)
if(orvik_graphics_index EQUAL -1)
    message(FATAL_ERROR "juce_graphics.cpp is not among juce_graphics's sources: ${orvik_graphics_sources}")
endif()
list(REMOVE_ITEM orvik_graphics_sources "${orvik_graphics_unity}")
set_property(TARGET juce_graphics PROPERTY INTERFACE_SOURCES ${orvik_graphics_sources})

file(READ "${orvik_graphics_unity}" orvik_graphics_text)
foreach(loader PNG JPEG)
    set(original "#include \"image_formats/juce_${loader}Loader.cpp\"")
    string(FIND "${orvik_graphics_text}" "${original}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "juce_graphics.cpp no longer includes juce_${loader}Loader.cpp")
    endif()
    string(REPLACE "${original}" "// ${loader} loader: platform/WicImageFormats.cpp" orvik_graphics_text "${orvik_graphics_text}")
endforeach()
string(APPEND orvik_graphics_text "\n#include \"${CMAKE_SOURCE_DIR}/platform/WicImageFormats.cpp\"\n")
set(orvik_graphics_copy "${CMAKE_BINARY_DIR}/juce_graphics_windows/juce_graphics.cpp")
file(WRITE "${orvik_graphics_copy}.in" "${orvik_graphics_text}")
configure_file("${orvik_graphics_copy}.in" "${orvik_graphics_copy}" COPYONLY)
set_property(SOURCE "${orvik_graphics_copy}" APPEND PROPERTY OBJECT_DEPENDS
             "${CMAKE_SOURCE_DIR}/platform/WicImageFormats.cpp")

target_sources(orvik_juce PRIVATE "${orvik_graphics_copy}")
# The copy's own includes ("colour/...", "images/...") are found beside the original.
set_property(SOURCE "${orvik_graphics_copy}" APPEND PROPERTY INCLUDE_DIRECTORIES
             "${JUCE_MODULES_DIR}/juce_graphics")
