# tests/engine/services.cmake — the engine's services (included by tests/engine/CMakeLists.txt).

# cpp-httplib (Debian ships it compiled, with pkg-config flags) for the local web server of the HTTP tests. GLOBAL so
# that the web API sender's suite in tests/common links the same target.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::VELMORA_TEST_HTTPLIB)
    pkg_check_modules(VELMORA_TEST_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()

# Threads meet here: the HTTP worker, the test's web server, the UI thread that runs frames.
velmora_test_suite(velmora_engine_http_tests
    SOURCES HttpClientTest.cpp DownloaderTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/LocalHttpServer.cpp
    DEPS velmora_engine_http PkgConfig::VELMORA_TEST_HTTPLIB
    TSAN)

velmora_test_suite(velmora_engine_storage_tests
    SOURCES UserDefaultsTest.cpp ProtectedStorageTest.cpp
    DEPS velmora_engine_storage)

set(velmora_audio_test_sources AudioPlayerTest.cpp)
if(VELMORA_WITH_SDL)
    list(APPEND velmora_audio_test_sources AudioSdlTest.cpp)
endif()
velmora_test_suite(velmora_engine_audio_tests
    SOURCES ${velmora_audio_test_sources}
    DEPS velmora_engine_audio)

# The video player on the launch videos the lobby's asset tool encodes (FFmpeg).
velmora_test_suite(velmora_engine_video_tests
    SOURCES VideoPlayerTest.cpp
    DEPS velmora_engine_video)
add_dependencies(velmora_engine_video_tests velmora_lobby_assets)
