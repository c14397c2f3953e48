# The JUCE modules are compiled once, into one static library that the core
# library, both plug-ins, the tools and the tests share. JUCE's module targets
# add their sources to every target that links them directly, so only this
# library links them; everybody else links `lumo_juce`.
#
# Debian's JUCE ships without its bundled FLAC, Ogg Vorbis, PNG, JPEG and zlib
# code, so the system libraries are linked instead.

pkg_check_modules(LUMO_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)

add_library(lumo_juce STATIC)

target_link_libraries(lumo_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::LUMO_SYSTEM_CODECS)

set(LUMO_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_PNG_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

if(APPLE)
    # The Audio Unit wrapper needs the processor's AU code paths.
    list(APPEND LUMO_JUCE_DEFINITIONS JucePlugin_Build_AU=1)
endif()

target_compile_definitions(lumo_juce
    PUBLIC ${LUMO_JUCE_DEFINITIONS}
    INTERFACE $<TARGET_PROPERTY:lumo_juce,COMPILE_DEFINITIONS>)

# Re-export the module include paths; the modules' own usage requirements stay private.
target_include_directories(lumo_juce INTERFACE
    $<TARGET_PROPERTY:lumo_juce,INCLUDE_DIRECTORIES>)

set_target_properties(lumo_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Warnings for our own code.
add_library(lumo_warnings INTERFACE)
target_compile_options(lumo_warnings INTERFACE -Wall -Wextra -Wshadow -Wno-missing-field-initializers)

# The framework's FLAC reader shifts negative samples left, which C++20
# defines and every compiler here does as expected, but which the C++17
# rules the modules are built under call undefined. The check stays on for
# our own code.
if(LUMO_SANITIZE)
    target_compile_options(lumo_juce PRIVATE -fno-sanitize=shift-base)
endif()
