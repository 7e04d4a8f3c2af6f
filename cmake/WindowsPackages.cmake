# What a player downloads, made by CPack from the install rules below: a zip and an installer
# (NSIS), each holding the updater with "ble_firmware.fw" beside it, a README for players and the
# licence. The installer puts them into "Program Files\Orvik GO Firmware Updater", adds a Start
# menu entry that starts the updater in that folder, and an uninstaller.
#
# The Bluetooth firmware file shipped is the build's sample unless ORVIK_BLUETOOTH_FIRMWARE_FILE
# names the real one; the embedded MCU image comes from resources/firmware (ORVIK_FIRMWARE_IMAGE_FILE).
set(ORVIK_BLUETOOTH_FIRMWARE_FILE "" CACHE FILEPATH
    "The Bluetooth module firmware file to ship as ble_firmware.fw; empty for the build's sample (1.07)")

if(ORVIK_BLUETOOTH_FIRMWARE_FILE)
    if(NOT EXISTS "${ORVIK_BLUETOOTH_FIRMWARE_FILE}" OR IS_DIRECTORY "${ORVIK_BLUETOOTH_FIRMWARE_FILE}")
        message(FATAL_ERROR "ORVIK_BLUETOOTH_FIRMWARE_FILE is no file: ${ORVIK_BLUETOOTH_FIRMWARE_FILE}")
    endif()
    set(orvik_shipped_bluetooth_file "${ORVIK_BLUETOOTH_FIRMWARE_FILE}")
else()
    set(orvik_shipped_bluetooth_file "${ORVIK_BLE_SAMPLE_PATH}")
endif()

# Windows' own line ends, so every editor shows the texts as they are.
configure_file("${CMAKE_SOURCE_DIR}/resources/windows/README.txt.in" "${CMAKE_BINARY_DIR}/package/README.txt"
               @ONLY NEWLINE_STYLE CRLF)
configure_file("${CMAKE_SOURCE_DIR}/LICENSE" "${CMAKE_BINARY_DIR}/package/LICENSE.txt" NEWLINE_STYLE CRLF)

# Everything in the package's top folder: the updater finds "ble_firmware.fw" beside itself.
install(TARGETS orvik-go-updater RUNTIME DESTINATION .)
install(FILES "${orvik_shipped_bluetooth_file}" DESTINATION . RENAME ble_firmware.fw)
install(FILES "${CMAKE_BINARY_DIR}/package/README.txt" "${CMAKE_BINARY_DIR}/package/LICENSE.txt" DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME "Orvik GO Firmware Updater")
set(CPACK_PACKAGE_VENDOR "Orvik Audio")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Updates the firmware of the Orvik GO guitar practice amplifier over USB")
set(CPACK_PACKAGE_FILE_NAME "orvik-go-updater-${PROJECT_VERSION}-windows")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Orvik GO Firmware Updater")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Orvik GO Firmware Updater")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_BINARY_DIR}/package/LICENSE.txt")
# The values reach the installer's script as they are written here, backslashes and quotes too.
set(CPACK_VERBATIM_VARIABLES ON)
# The zip unpacks into one folder of the package's name; the installer's name says what it is.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/WindowsPackageNames.cmake")

# A 64-bit installer for the 64-bit updater, into the 64-bit Program Files.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Orvik GO Firmware Updater")
set(CPACK_NSIS_DISPLAY_NAME "Orvik GO Firmware Updater")
set(CPACK_NSIS_MUI_ICON "${CMAKE_SOURCE_DIR}/resources/windows/orvik-go-updater.ico")
set(CPACK_NSIS_MUI_UNIICON "${CMAKE_SOURCE_DIR}/resources/windows/orvik-go-updater.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME "orvik-go-updater.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The Start menu entry starts the updater in its own folder (a shortcut's working folder is the
# output folder when it is made).
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Orvik GO Firmware Updater.lnk" "$INSTDIR\orvik-go-updater.exe"
]=])
set(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete "$SMPROGRAMS\$MUI_TEMP\Orvik GO Firmware Updater.lnk"
]=])

include(CPack)
