# tests/server/server.cmake — the reference servers' network parts (included by tests/server/CMakeLists.txt).
if(NOT TARGET velmora_server_core)
    return()
endif()
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::VELMORA_SERVER_HTTPLIB)
    pkg_check_modules(VELMORA_SERVER_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()

# Pure parts: hashing, timers, settings, the wire translation, the store; the password worker's threads.
velmora_test_suite(velmora_server_core_tests
    SOURCES
        core/PasswordHashTest.cpp
        core/PasswordWorkerTest.cpp
        core/TimerQueueTest.cpp
        core/ServerConfigTest.cpp
        room/GameWireTest.cpp
        db/ServerStoreTest.cpp
    DEPS velmora_server_core
    TSAN)

# A real server on free loopback ports with scripted clients (its thread, the web workers and the test's thread).
velmora_test_suite(velmora_server_tests
    SOURCES
        support/ServerTestClient.cpp
        support/TsanSuppressions.cpp
        platform/PlatformServerTest.cpp
        room/RoomServerTest.cpp
        room/PrivateRoomTest.cpp
        web/WebApiTest.cpp
    DEPS velmora_server_core PkgConfig::VELMORA_SERVER_HTTPLIB velmora_rapidjson
    TSAN
    TIMEOUT 300)

# The client's own check-code rules against the server's (links the client's sessions), and the web calls as the
# client builds them, their answers read by the client's own private-room reader.
if(TARGET velmora_platform AND TARGET velmora_room AND TARGET velmora_room_private AND TARGET velmora_http)
    velmora_test_suite(velmora_server_conformance_tests
        SOURCES net/CheckCodeTest.cpp web/WebApiClientCallsTest.cpp support/ServerTestClient.cpp
        DEPS velmora_server_core velmora_platform velmora_room velmora_room_private velmora_http velmora_config
             PkgConfig::VELMORA_SERVER_HTTPLIB velmora_rapidjson)
endif()

# The program as scripts run it.
if(TARGET velmora-server)
    velmora_test_suite(velmora_server_program_tests
        SOURCES ProgramTest.cpp support/ServerTestClient.cpp
        DEPS velmora_server_core velmora_rapidjson)
    target_compile_definitions(velmora_server_program_tests PRIVATE
        VELMORA_SERVER_PROGRAM="$<TARGET_FILE:velmora-server>")
    add_dependencies(velmora_server_program_tests velmora-server)
endif()
