# Read by CPack once for each package it makes (CPACK_GENERATOR names that one): the installer
# is <name>-setup.exe beside <name>.zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
