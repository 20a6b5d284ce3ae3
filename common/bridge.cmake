# The host bridge: Operator and Market, the channel seam, the desktop channel, and the JNI channel to the Android
# host (built when JNI headers are found, and always for Android).
#   velmora_bridge
#
# JAVA_HOME: FindJNI looks there first. When it is not set, it is taken from the javac on the PATH (Debian's
# /usr/bin/javac is a chain of links into the JDK), so a plain configure finds the installed JDK.
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
    find_program(VELMORA_JAVAC javac)
    if(VELMORA_JAVAC)
        get_filename_component(_velmora_javac_real "${VELMORA_JAVAC}" REALPATH)
        get_filename_component(_velmora_jdk_bin "${_velmora_javac_real}" DIRECTORY)
        get_filename_component(_velmora_jdk "${_velmora_jdk_bin}" DIRECTORY)
        set(JAVA_HOME "${_velmora_jdk}")
    endif()
endif()
find_package(JNI QUIET)

set(_velmora_bridge_sources Market.cpp Operator.cpp QMDesktopChannel.cpp)
# Only the headers are needed to build the channel (the JVM is the host's); FindJNI of CMake 3.22 also insists on
# the AWT library, which a headless JDK lacks, so the include paths are tested on their own.
if(ANDROID OR (JAVA_INCLUDE_PATH AND JAVA_INCLUDE_PATH2))
    set(VELMORA_HAS_JNI ON)
    set_property(GLOBAL PROPERTY VELMORA_HAS_JNI ON)
    list(APPEND _velmora_bridge_sources QMJNIHelper.cpp QMJNIChannel.cpp)
else()
    set(VELMORA_HAS_JNI OFF)
    set_property(GLOBAL PROPERTY VELMORA_HAS_JNI OFF)
endif()

find_package(SDL2 QUIET)
if(VELMORA_WITH_SDL AND TARGET SDL2::SDL2)
    list(APPEND _velmora_bridge_sources QMSdlVoiceDevice.cpp)
    set(_velmora_bridge_sdl SDL2::SDL2)
    set_property(GLOBAL PROPERTY VELMORA_BRIDGE_SDL ON)
else()
    list(APPEND _velmora_bridge_sources QMNoVoiceDevice.cpp)
    set(_velmora_bridge_sdl "")
endif()

list(TRANSFORM _velmora_bridge_sources PREPEND "${CMAKE_CURRENT_LIST_DIR}/")
velmora_library(bridge CLIENT
    SOURCES ${_velmora_bridge_sources}
    DEPS velmora_config velmora_log velmora_engine_core
    PRIVATE_DEPS ${_velmora_bridge_sdl})
target_compile_definitions(velmora_bridge PRIVATE VELMORA_VERSION="${PROJECT_VERSION}")
if(VELMORA_HAS_JNI AND NOT ANDROID)
    target_include_directories(velmora_bridge SYSTEM PUBLIC ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
endif()
if(VELMORA_HAS_JNI)
    target_compile_definitions(velmora_bridge PUBLIC VELMORA_HAS_JNI=1)
endif()
