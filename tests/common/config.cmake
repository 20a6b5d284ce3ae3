velmora_test_suite(velmora_config_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/QMSettingsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PlatformConfigTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/AppConfigTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/AppLifecycleTest.cpp
    DEPS velmora_config
    TSAN)
