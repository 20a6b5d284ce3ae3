# server/server.cmake — the network parts of the reference servers (included by server/CMakeLists.txt).
#   velmora_server_core   platform server, room servers with desks and robots, web API, SQLite store, settings,
#                         timers; builds on the rules engine (velmora_server_game) and on the client's own wire
#                         records (network/, platform/ and room/ headers, games/quillmar) — no SDL, no scene graph
#   velmora-server        the program (server/main.cpp)
#
# Needs standalone Asio (libasio-dev), cpp-httplib (libcpp-httplib-dev) and SQLite (libsqlite3-dev); without them
# the server is skipped with a message, and the rest of the tree still configures.
if(NOT TARGET velmora_server_game OR NOT TARGET velmora_config OR NOT TARGET velmora_quillmar_rules)
    message(STATUS "velmora-server: skipped (the rules engine, the settings or the card game records are missing)")
    return()
endif()

find_path(VELMORA_ASIO_INCLUDE_DIR asio.hpp)
find_package(SQLite3 QUIET)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND NOT TARGET PkgConfig::VELMORA_SERVER_HTTPLIB)
    pkg_check_modules(VELMORA_SERVER_HTTPLIB QUIET IMPORTED_TARGET GLOBAL cpp-httplib)
endif()
if(NOT VELMORA_ASIO_INCLUDE_DIR OR NOT TARGET SQLite::SQLite3 OR NOT TARGET PkgConfig::VELMORA_SERVER_HTTPLIB)
    message(STATUS "velmora-server: skipped (needs libasio-dev, libsqlite3-dev and libcpp-httplib-dev)")
    return()
endif()

add_library(velmora_asio INTERFACE)
target_include_directories(velmora_asio SYSTEM INTERFACE ${VELMORA_ASIO_INCLUDE_DIR})
# Asio chooses between aligned_alloc and operator new by whether the C++ library's configuration header was read
# before its own; which it is depends on each file's includes, and a mix frees memory the wrong way. One choice for
# every file.
target_compile_definitions(velmora_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(velmora_asio INTERFACE Threads::Threads)
if(VELMORA_SANITIZE STREQUAL "thread")
    # Asio's handler calls stand in fences, which ThreadSanitizer does not model (GCC refuses them with -Werror). Every
    # hand-over between our threads goes through Asio's mutex-guarded queue, which the sanitizer does see.
    target_compile_definitions(velmora_asio INTERFACE ASIO_DISABLE_FENCED_BLOCK)
endif()

velmora_library(server_core
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/core/ServerConfig.cpp
        ${CMAKE_CURRENT_LIST_DIR}/core/TimerQueue.cpp
        ${CMAKE_CURRENT_LIST_DIR}/core/TextCodec.cpp
        ${CMAKE_CURRENT_LIST_DIR}/core/PasswordHash.cpp
        ${CMAKE_CURRENT_LIST_DIR}/core/PasswordWorker.cpp
        ${CMAKE_CURRENT_LIST_DIR}/core/UserDirectory.cpp
        ${CMAKE_CURRENT_LIST_DIR}/net/CheckCode.cpp
        ${CMAKE_CURRENT_LIST_DIR}/net/ClientLink.cpp
        ${CMAKE_CURRENT_LIST_DIR}/net/TcpLink.cpp
        ${CMAKE_CURRENT_LIST_DIR}/net/TcpService.cpp
        ${CMAKE_CURRENT_LIST_DIR}/db/Database.cpp
        ${CMAKE_CURRENT_LIST_DIR}/db/ServerStore.cpp
        ${CMAKE_CURRENT_LIST_DIR}/platform/PlatformServer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/room/GameWire.cpp
        ${CMAKE_CURRENT_LIST_DIR}/room/PrivateRoomRegistry.cpp
        ${CMAKE_CURRENT_LIST_DIR}/room/Desk.cpp
        ${CMAKE_CURRENT_LIST_DIR}/room/RoomServer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/web/WebApi.cpp
        ${CMAKE_CURRENT_LIST_DIR}/web/WebServer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VelmoraServer.cpp
    DEPS velmora_server_game velmora_quillmar_rules velmora_config velmora_util velmora_network velmora_log
         velmora_asio SQLite::SQLite3
    PRIVATE_DEPS PkgConfig::VELMORA_SERVER_HTTPLIB $<BUILD_INTERFACE:velmora_rapidjson>)

velmora_program(velmora-server
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    DEPS velmora_server_core)
