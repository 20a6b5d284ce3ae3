# room/private.cmake — included by room/CMakeLists.txt:
#   velmora_room_private   the private-room flow QMPrivateRoomFlow: the web API's three private-room calls, the room
#                          record made from their answer, the room entry through QMRoomLogicBase and the private-room
#                          entry (121/4). No widget code: the room-selection screen and the bots drive it.
velmora_library(room_private CLIENT
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QMPrivateRoomFlow.cpp
    DEPS velmora_room velmora_http velmora_engine_storage velmora_util
    PRIVATE_DEPS $<BUILD_INTERFACE:velmora_rapidjson>)
