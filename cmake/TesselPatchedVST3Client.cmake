# The VST3 wrapper of Debian's JUCE 7.0.5 trusts the private trailer of a saved state and
# crashes the host on a damaged project (see cmake/patches/vst3-private-trailer.patch).
# Debian's modules are read-only and shared, so the plug-in client module is copied into the
# build folder, patched there, and the framework's VST3 wrapper target is pointed at the copy.
# Configuring fails when the patch does not apply, so a framework update cannot silently drop it.

find_program(TESSEL_PATCH_PROGRAM patch REQUIRED)

set(TESSEL_VST3_PATCH "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-private-trailer.patch")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TESSEL_VST3_PATCH}")

get_target_property(tessel_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(tessel_client_original "${tessel_juce_modules}/juce_audio_plugin_client")
set(tessel_client_copy_root "${PROJECT_BINARY_DIR}/patched-juce")
set(tessel_client_copy "${tessel_client_copy_root}/juce_audio_plugin_client")

# Copy and patch again only when the patch or the framework's wrapper changed, so that a
# plain reconfigure does not rebuild the wrapper.
file(SHA256 "${TESSEL_VST3_PATCH}" tessel_patch_hash)
file(SHA256 "${tessel_client_original}/VST3/juce_VST3_Wrapper.cpp" tessel_wrapper_hash)
set(tessel_patch_stamp "${tessel_client_copy_root}/applied.stamp")
set(tessel_patch_key "${tessel_patch_hash} ${tessel_wrapper_hash}")
set(tessel_applied_key "")
if(EXISTS "${tessel_patch_stamp}")
    file(READ "${tessel_patch_stamp}" tessel_applied_key)
endif()

if(NOT tessel_applied_key STREQUAL tessel_patch_key)
    file(REMOVE_RECURSE "${tessel_client_copy_root}")
    file(COPY "${tessel_client_original}" DESTINATION "${tessel_client_copy_root}")
    execute_process(
        COMMAND "${TESSEL_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch
                -d "${tessel_client_copy_root}" -i "${TESSEL_VST3_PATCH}"
        RESULT_VARIABLE tessel_patch_result
        OUTPUT_VARIABLE tessel_patch_output
        ERROR_VARIABLE tessel_patch_output)
    if(NOT tessel_patch_result EQUAL 0)
        file(REMOVE_RECURSE "${tessel_client_copy_root}")
        message(FATAL_ERROR
            "The VST3 wrapper patch ${TESSEL_VST3_PATCH} does not apply to ${tessel_client_original}:\n"
            "${tessel_patch_output}\n"
            "Without it a damaged saved state crashes the host; update the patch for this JUCE version.")
    endif()
    file(WRITE "${tessel_patch_stamp}" "${tessel_patch_key}")
endif()

# juce_add_module made juce_audio_plugin_client_VST3 an interface library whose sources are
# the module's units (each compiles only for its own format); the VST3 unit includes the
# wrapper relative to itself, so naming the copy's units compiles the patched wrapper. The
# module's headers still come from the framework.
get_target_property(tessel_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
if(NOT "${tessel_client_original}/juce_audio_plugin_client_VST3.cpp" IN_LIST tessel_vst3_sources)
    message(FATAL_ERROR "Unexpected sources of the framework's VST3 wrapper target: ${tessel_vst3_sources}")
endif()
list(TRANSFORM tessel_vst3_sources REPLACE "^${tessel_client_original}/" "${tessel_client_copy}/")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${tessel_vst3_sources}")
