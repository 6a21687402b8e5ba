# Windows: `cmake --install` (and so CPack) puts Qt, its QML modules, the
# web engine and the other DLLs beside ruvo.exe.
if(NOT WIN32)
    return()
endif()

# The libraries that are not Qt's (QtKeychain, simdjson, gumbo) where they are DLLs.
install(FILES $<TARGET_RUNTIME_DLLS:ruvo> DESTINATION "${CMAKE_INSTALL_BINDIR}" OPTIONAL)

if(COMMAND qt_generate_deploy_qml_app_script)
    # Qt 6.5 and later: Qt's own deployment, which runs windeployqt with the QML imports.
    qt_generate_deploy_qml_app_script(TARGET ruvo OUTPUT_SCRIPT ruvo_deploy_script)
    install(SCRIPT "${ruvo_deploy_script}")
else()
    get_target_property(qmake_location Qt6::qmake IMPORTED_LOCATION)
    get_filename_component(qt_bin_dir "${qmake_location}" DIRECTORY)
    find_program(RUVO_WINDEPLOYQT windeployqt HINTS "${qt_bin_dir}" REQUIRED)
    install(CODE "
        execute_process(
            COMMAND \"${RUVO_WINDEPLOYQT}\" --release --no-translations
                    --qmldir \"${CMAKE_SOURCE_DIR}/src\"
                    \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/ruvo.exe\"
            COMMAND_ERROR_IS_FATAL ANY)
    ")
endif()
