# tests/room/private.cmake — the private-room flow against a scripted web API (cpp-httplib) and a scripted room peer
# (included by tests/room/CMakeLists.txt).
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::VELMORA_TEST_HTTPLIB)
    pkg_check_modules(VELMORA_TEST_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()

# The HTTP worker, the web server's threads, the room connection's reader and the test's UI thread meet here.
velmora_test_suite(velmora_room_private_tests
    SOURCES QMPrivateRoomFlowTest.cpp ${PROJECT_SOURCE_DIR}/tests/support/LocalHttpServer.cpp
    DEPS velmora_room_private velmora_test_support PkgConfig::VELMORA_TEST_HTTPLIB
    TSAN
    TIMEOUT 300)
