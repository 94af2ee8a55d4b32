# Compiles the JUCE modules once into one static library that every target links (the
# plug-in checker gets a variant that differs in three units only). Each flavour that
# changes these settings costs one more JUCE build (ccache serves it again on the next run).

set(TRUMBEL_JUCE_MODULES_DIR "${PROJECT_SOURCE_DIR}/third_party/juce/modules"
    CACHE PATH "Folder holding the extracted JUCE 9 modules")

if(NOT EXISTS "${TRUMBEL_JUCE_MODULES_DIR}/juce_core/juce_core.h")
    message(FATAL_ERROR "JUCE modules not found in ${TRUMBEL_JUCE_MODULES_DIR}: run scripts/setup.sh first.")
endif()

set(trumbel_juce_modules
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
    juce_audio_processors_headless juce_audio_utils juce_dsp)

# Three unity files change with JUCE's plug-in hosting; a plug-in checker needs them compiled
# with hosting on. Everything else is compiled once and shared by both libraries.
set(trumbel_juce_hosting_units
    "${TRUMBEL_JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors.cpp"
    "${TRUMBEL_JUCE_MODULES_DIR}/juce_audio_processors_headless/juce_audio_processors_headless.cpp"
    "${TRUMBEL_JUCE_MODULES_DIR}/juce_audio_processors_headless/juce_audio_processors_headless_lv2_libs.cpp")

# The settings every unit that sees JUCE's headers must share.
add_library(juce_settings INTERFACE)
add_library(juce_shared_units OBJECT)

math(EXPR trumbel_version_code
    "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}"
    OUTPUT_FORMAT HEXADECIMAL)

# JUCE 9 splits a module into several unity files, all named after the module.
foreach(module IN LISTS trumbel_juce_modules)
    file(GLOB unity_files CONFIGURE_DEPENDS
        "${TRUMBEL_JUCE_MODULES_DIR}/${module}/${module}*.cpp"
        "${TRUMBEL_JUCE_MODULES_DIR}/${module}/${module}*.c")
    list(REMOVE_ITEM unity_files ${trumbel_juce_hosting_units})
    target_sources(juce_shared_units PRIVATE ${unity_files})
    target_compile_definitions(juce_settings INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

target_include_directories(juce_settings SYSTEM INTERFACE "${TRUMBEL_JUCE_MODULES_DIR}")

# What describes the instrument to every plug-in wrapper, identical in every unit that sees
# JUCE's headers. Which wrapper a target builds (`JucePlugin_Build_*`) is set on that target
# alone: the library serves the program and both plug-ins.
set(TRUMBEL_PLUGIN_DESCRIPTION
    JucePlugin_Name="Trumbel"
    JucePlugin_Desc="Trumbel"
    JucePlugin_Manufacturer="Orvo Zuze"
    JucePlugin_ManufacturerWebsite="${TRUMBEL_MAKER_WEBSITE}"
    JucePlugin_ManufacturerEmail="${TRUMBEL_MAKER_EMAIL}"
    JucePlugin_ManufacturerCode=0x4f72766f
    JucePlugin_PluginCode=0x54726d62
    JucePlugin_VersionString="${PROJECT_VERSION}"
    JucePlugin_VersionCode=${trumbel_version_code}
    JucePlugin_IsSynth=1
    JucePlugin_WantsMidiInput=1
    JucePlugin_ProducesMidiOutput=0
    JucePlugin_IsMidiEffect=0
    JucePlugin_EditorRequiresKeyboardFocus=0
    JucePlugin_Enable_ARA=0)
target_compile_definitions(juce_settings INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=1
    ${TRUMBEL_PLUGIN_DESCRIPTION})

# On Linux JUCE compiles its assertions and its leak detector only into debug builds.
# They must be on for JUCE and for every unit that sees its headers alike, since the leak
# detector adds members to JUCE's classes. Assertions go to the logger, where the tests
# turn them into failures.
if(TRUMBEL_JUCE_CHECKS)
    target_compile_definitions(juce_settings INTERFACE _DEBUG=1 DEBUG=1 JUCE_LOG_ASSERTIONS=1)
endif()

# The library that every target links, and the one with plug-in hosting for the plug-in
# checker, which sets the target property TRUMBEL_JUCE_HOSTING. A program must never hold
# both, so the project's libraries link juce_modules, which picks the one that fits the
# program being linked.
add_library(juce_modules_plain STATIC $<TARGET_OBJECTS:juce_shared_units> ${trumbel_juce_hosting_units})
add_library(juce_modules_hosting STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:juce_shared_units>
    ${trumbel_juce_hosting_units})
target_compile_definitions(juce_modules_hosting PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
# The SDK folders that JUCE's LV2 and VST3 code includes from, for hosting and for the
# plug-in wrappers alike.
set(TRUMBEL_JUCE_SDKS_DIR "${TRUMBEL_JUCE_MODULES_DIR}/juce_audio_processors_headless/format_types")
set(TRUMBEL_JUCE_LV2_INCLUDE_DIRS "${TRUMBEL_JUCE_SDKS_DIR}/LV2_SDK")
foreach(lv2_folder lv2 serd sord sord/src sratom lilv lilv/src)
    list(APPEND TRUMBEL_JUCE_LV2_INCLUDE_DIRS "${TRUMBEL_JUCE_SDKS_DIR}/LV2_SDK/${lv2_folder}")
endforeach()
target_include_directories(juce_modules_hosting SYSTEM PRIVATE "${TRUMBEL_JUCE_SDKS_DIR}/VST3_SDK"
    ${TRUMBEL_JUCE_LV2_INCLUDE_DIRS})
add_library(juce_modules INTERFACE)
target_link_libraries(juce_modules INTERFACE
    $<IF:$<BOOL:$<TARGET_PROPERTY:TRUMBEL_JUCE_HOSTING>>,juce_modules_hosting,juce_modules_plain>)

foreach(juce_target IN ITEMS juce_shared_units juce_modules_plain juce_modules_hosting)
    target_link_libraries(${juce_target} PUBLIC juce_settings)
    # JUCE's warnings are not ours to fix.
    target_compile_options(${juce_target} PRIVATE -w)
    # ThreadSanitizer sees a lock or a thread join only where the code is instrumented, and
    # JUCE's locks and threads order the project's own memory accesses.
    if(TRUMBEL_TSAN)
        target_compile_options(${juce_target} PRIVATE -fsanitize=thread)
    endif()
    set_target_properties(${juce_target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()

# Debian removed the bundled codecs; the modules use the system libraries instead.
find_package(PkgConfig REQUIRED)
pkg_check_modules(JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    alsa freetype2 fontconfig flac vorbisfile vorbisenc vorbis ogg opus opusfile libopusenc
    libpng libjpeg libwebp zlib)
find_package(Threads REQUIRED)
target_link_libraries(juce_settings INTERFACE PkgConfig::JUCE_SYSTEM_LIBS Threads::Threads X11 dl rt)

# JACK for Linux audio servers (and PipeWire's JACK interface). JUCE opens libjack at run
# time, so the program still starts where no JACK is installed or running.
set_source_files_properties("${TRUMBEL_JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)

# The room's convolution spends much of its time in FFTs, and JUCE's own FFT is several
# times slower than FFTW's. JUCE opens FFTW (libfftw3f.so, Debian's libfftw3-dev) at run
# time where it is installed and falls back to its own FFT where not. The definition only
# selects an FFT engine inside this unity file; no class layout in JUCE's headers depends
# on it.
set_source_files_properties("${TRUMBEL_JUCE_MODULES_DIR}/juce_dsp/juce_dsp.cpp"
    PROPERTIES COMPILE_DEFINITIONS JUCE_DSP_USE_SHARED_FFTW=1)
