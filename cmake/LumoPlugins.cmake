# Plug-in targets. Both editions are built from the same core library; an
# edition differs only by its entry point, which picks its configuration.

include(cmake/PatchedPluginClient.cmake)

set(LUMO_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND LUMO_FORMATS AU)
endif()

set(LUMO_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where `cmake --install` puts the VST3 bundles")
set(LUMO_LV2_INSTALL_DIR "$ENV{HOME}/.lv2" CACHE PATH "Where `cmake --install` puts the LV2 bundles")

# The preset folders. On Linux they live in the user's data folder, which the
# plug-ins read; elsewhere in the machine-wide application data folder.
if(APPLE)
    set(lumo_default_preset_root "/Library/Application Support/Mirren Effects")
elseif(WIN32)
    set(lumo_default_preset_root "$ENV{ProgramData}/Application Support/Mirren Effects")
elseif(DEFINED ENV{XDG_DATA_HOME} AND IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
    set(lumo_default_preset_root "$ENV{XDG_DATA_HOME}/Mirren Effects")
else()
    set(lumo_default_preset_root "$ENV{HOME}/.local/share/Mirren Effects")
endif()
set(LUMO_PRESET_INSTALL_ROOT "${lumo_default_preset_root}" CACHE PATH "Where `cmake --install` puts the factory presets")

function(lumoverb_add_edition target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;PLUGIN_CODE;BUNDLE_ID;LV2URI;ENTRY;STANDALONE_NAME;FACTORY_PRESETS" "" ${ARGN})

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        COMPANY_NAME "Mirren Effects"
        COMPANY_WEBSITE "https://mirren-effects.example"
        COMPANY_EMAIL "support@mirren-effects.example"
        BUNDLE_ID "${ARG_BUNDLE_ID}"
        VERSION ${PROJECT_VERSION}
        PLUGIN_MANUFACTURER_CODE Mirn
        PLUGIN_CODE ${ARG_PLUGIN_CODE}
        FORMATS ${LUMO_FORMATS}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE
        VST3_CATEGORIES Fx Reverb
        AU_MAIN_TYPE kAudioUnitType_Effect
        LV2URI "${ARG_LV2URI}")

    target_sources(${target} PRIVATE ${ARG_ENTRY})

    foreach(wrapper ${target} ${target}_VST3 ${target}_LV2 ${target}_Standalone ${target}_AU)
        if(TARGET ${wrapper})
            lumo_use_patched_plugin_client(${wrapper})
        endif()
    endforeach()

    # clang links its sanitizer runtime into executables only: an instrumented
    # plug-in finds it in the instrumented host that loads it, so its link may
    # leave those symbols open (the framework links plug-ins with --no-undefined).
    if(LUMO_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        foreach(module ${target}_VST3 ${target}_LV2 ${target}_AU)
            if(TARGET ${module})
                target_link_options(${module} PRIVATE -Wl,-z,undefs)
            endif()
        endforeach()
    endif()

    # After JUCE's helper has written the bundle's Turtle files (its step was
    # added first, so it runs first).
    add_custom_command(TARGET ${target}_LV2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} "-DBUNDLE=$<TARGET_FILE_DIR:${target}_LV2>" -P "${PROJECT_SOURCE_DIR}/cmake/MendLv2Turtle.cmake"
        VERBATIM)

    # Debian's JUCE 7.0.5 reads the LV2 URI from this definition only.
    target_compile_definitions(${target} PUBLIC JucePlugin_LV2URI="${ARG_LV2URI}")

    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE lumoverb_core lumoverb_gui lumo_warnings)

    set(artefacts "${CMAKE_CURRENT_BINARY_DIR}/${target}_artefacts/$<CONFIG>")
    install(DIRECTORY "${artefacts}/VST3/${ARG_PRODUCT_NAME}.vst3"
        DESTINATION "${LUMO_VST3_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
    install(DIRECTORY "${artefacts}/LV2/${ARG_PRODUCT_NAME}.lv2"
        DESTINATION "${LUMO_LV2_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
    install(PROGRAMS "$<TARGET_FILE:${target}_Standalone>"
        DESTINATION bin RENAME "${ARG_STANDALONE_NAME}")
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/${ARG_FACTORY_PRESETS}/"
        DESTINATION "${LUMO_PRESET_INSTALL_ROOT}/${ARG_PRODUCT_NAME}/Presets/Factory Presets")
endfunction()

lumoverb_add_edition(LumoVerb
    PRODUCT_NAME "LumoVerb"
    PLUGIN_CODE Lmvb
    BUNDLE_ID com.mirreneffects.lumoverb
    LV2URI "https://mirren-effects.example/plugins/lumoverb"
    ENTRY editions/full/FullEditionEntry.cpp
    STANDALONE_NAME LumoVerb
    FACTORY_PRESETS presets/factory)

lumoverb_add_edition(LumoVerbPlate
    PRODUCT_NAME "LumoVerb Plate"
    PLUGIN_CODE Lmvp
    BUNDLE_ID com.mirreneffects.lumoverbplate
    LV2URI "https://mirren-effects.example/plugins/lumoverb-plate"
    ENTRY editions/plate/PlateEditionEntry.cpp
    STANDALONE_NAME LumoVerb-Plate
    FACTORY_PRESETS presets/factory-plate)
