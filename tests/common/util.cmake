velmora_test_suite(velmora_util_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/QMConverCodeTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MD5_CTXTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ToolsTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QMEventManegerTest.cpp
    DEPS velmora_util)
