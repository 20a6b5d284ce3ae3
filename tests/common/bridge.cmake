# The host bridge's suites. The JNI suite runs the JNI channel against an embedded JVM and a Java stand-in of the
# host class, compiled here with javac; without a JDK it reports its cases as skipped.
set(_bridge_test_sources
    ${CMAKE_CURRENT_LIST_DIR}/MarketTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QMDesktopChannelTest.cpp)
get_property(_bridge_sdl GLOBAL PROPERTY VELMORA_BRIDGE_SDL)
if(_bridge_sdl)
    list(APPEND _bridge_test_sources ${CMAKE_CURRENT_LIST_DIR}/QMSdlVoiceDeviceTest.cpp)
endif()
velmora_test_suite(velmora_bridge_tests SOURCES ${_bridge_test_sources} DEPS velmora_bridge TSAN)
target_compile_definitions(velmora_bridge_tests PRIVATE VELMORA_TEST_VERSION="${PROJECT_VERSION}")

get_property(_bridge_has_jni GLOBAL PROPERTY VELMORA_HAS_JNI)
if(_bridge_has_jni AND NOT ANDROID)
    find_package(Java COMPONENTS Development QUIET)
    set(_bridge_java_out "${CMAKE_CURRENT_BINARY_DIR}/bridge-java")
    set(_bridge_java_class "${_bridge_java_out}/com/qm/market/export/GameChannel.class")
    set(_bridge_java_src "${CMAKE_CURRENT_LIST_DIR}/java/com/qm/market/export/GameChannel.java")
    velmora_test_suite(velmora_bridge_jni_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/QMJNIChannelTest.cpp
        DEPS velmora_bridge ${CMAKE_DL_LIBS})
    # The test finds the entry points by their exported names, as a JVM does.
    set_target_properties(velmora_bridge_jni_tests PROPERTIES ENABLE_EXPORTS ON)
    if(Java_JAVAC_EXECUTABLE)
        add_custom_command(OUTPUT "${_bridge_java_class}"
            COMMAND "${Java_JAVAC_EXECUTABLE}" -d "${_bridge_java_out}" "${_bridge_java_src}"
            DEPENDS "${_bridge_java_src}"
            COMMENT "javac GameChannel (host stand-in of the JNI test)")
        add_custom_target(velmora_bridge_jni_java DEPENDS "${_bridge_java_class}")
        add_dependencies(velmora_bridge_jni_tests velmora_bridge_jni_java)
        target_compile_definitions(velmora_bridge_jni_tests PRIVATE VELMORA_TEST_JAVA_CLASSES="${_bridge_java_out}")
    else()
        target_compile_definitions(velmora_bridge_jni_tests PRIVATE VELMORA_TEST_JAVA_CLASSES="")
    endif()
    if(JAVA_JVM_LIBRARY)
        target_compile_definitions(velmora_bridge_jni_tests PRIVATE VELMORA_TEST_LIBJVM="${JAVA_JVM_LIBRARY}")
    endif()
endif()
if(NOT _bridge_has_jni AND NOT ANDROID)
    velmora_test_suite(velmora_bridge_jni_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/QMJNIChannelSkippedTest.cpp)
endif()
