# JUCE set-up shared by the plug-in and by the test programs.
#
# Debian's JUCE is built without its bundled audio codecs, so whatever compiles
# juce_audio_formats links the system's FLAC, Ogg and Vorbis libraries.

pkg_check_modules(TESSEL_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

# Flags every JUCE-based target of the project shares: JUCE's own web browser and curl
# stay off (the editor's web view is our own, in platform/).
set(TESSEL_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

# tessel_add_juce_library(<name> MODULES ... [DEFINITIONS ...] [OVER <library>])
#   A static library that compiles the given JUCE modules once, so that several test
#   programs can share them. Consumers get the modules' include paths and definitions.
#   OVER names a library made the same way whose modules this one links instead of compiling
#   them again. The modules' own sources are marked as not compiled for every target of the
#   calling directory, so such a library needs a directory of its own.
function(tessel_add_juce_library name)
    cmake_parse_arguments(L "" "OVER" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${L_MODULES}
        PUBLIC juce::juce_recommended_config_flags PkgConfig::TESSEL_CODECS ${L_OVER})
    set_target_properties(${name} PROPERTIES TESSEL_JUCE_MODULES "${L_MODULES}")
    if(L_OVER)
        get_target_property(shared ${L_OVER} TESSEL_JUCE_MODULES)
        foreach(module IN LISTS shared)
            get_target_property(sources ${module} INTERFACE_JUCE_MODULE_SOURCES)
            set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
        endforeach()
    endif()
    target_compile_definitions(${name} PUBLIC ${TESSEL_JUCE_DEFINITIONS} JUCE_STANDALONE_APPLICATION=1 ${L_DEFINITIONS})
    # The sanitized build checks the project's code; the framework's modules are compiled
    # without instrumentation (the runtime still watches every allocation and the C library
    # calls they make), which cuts the sanitized build's compile time by about two fifths.
    if(TESSEL_SANITIZE)
        target_compile_options(${name} PRIVATE -fno-sanitize=all)
    endif()
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
endfunction()

# The data types the sequencer core uses; enough for its tests and the sanitized build.
tessel_add_juce_library(tessel_juce_core
    MODULES juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_audio_basics)

# Everything a windowed test program or a test host needs, with VST3 hosting on, over the
# core library's modules (none of which reads the hosting switch or which other modules are
# present on Linux).
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/juce-gui ${CMAKE_BINARY_DIR}/tessel-juce-gui)

# The product: one target, built as a VST3 bundle and as a stand-alone program.
# Sub-projects add their sources to it with target_sources(TesselQuillon PRIVATE ...).
juce_add_plugin(TesselQuillon
    PRODUCT_NAME "TesselQuillon"
    PLUGIN_NAME "CORVANE"
    COMPANY_NAME "TesselQuillon"
    DESCRIPTION "Algorithmic MIDI step sequencer"
    VERSION 1.0.2
    FORMATS VST3 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Generator
    PLUGIN_MANUFACTURER_CODE Tslq
    PLUGIN_CODE Crvn
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The plug-in reads no incoming controllers, so the VST3 wrapper does not stand in 16 x 130
# controller parameters for them: hosts then see only the framework's bypass. (VST3 brings
# controllers, pitch bend and channel pressure only through those parameters; notes,
# polyphonic pressure and SysEx still arrive as events.)
target_compile_definitions(TesselQuillon PUBLIC ${TESSEL_JUCE_DEFINITIONS}
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0)
target_link_libraries(TesselQuillon
    PRIVATE
        juce::juce_audio_utils
        juce::juce_gui_extra
        PkgConfig::TESSEL_CODECS
    PUBLIC
        juce::juce_recommended_config_flags)

# The VST3 bundle is built from a patched copy of the framework's VST3 wrapper.
include(TesselPatchedVST3Client)
