# tests/common/http.cmake — the web API sender and the audio front end (included by tests/common/CMakeLists.txt).

find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::VELMORA_TEST_HTTPLIB)
    pkg_check_modules(VELMORA_TEST_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()

# Threads meet here: the HTTP worker, the local web server, the UI thread.
velmora_test_suite(velmora_http_tests
    SOURCES QMHttpRequestTest.cpp QMWebApiTest.cpp ${PROJECT_SOURCE_DIR}/tests/engine/LocalHttpServer.cpp
    DEPS velmora_http PkgConfig::VELMORA_TEST_HTTPLIB
    TSAN)

velmora_test_suite(velmora_audio_engine_tests
    SOURCES QMAudioEngineTest.cpp
    DEPS velmora_audio_engine velmora_config)
