# room/screens.cmake — included by room/CMakeLists.txt:
#   velmora_room_ui   the dissolve vote dialogs (DisRoomLayer, ContuineRoomLayer) from "platform/contuineDesk/
#                     DissNode.csb", the vote's screens on the running scene (QMDissolveVoteUI) and the table screen
#                     base QMGameUIBase, on the UI building blocks
if(NOT TARGET velmora_ui)
    return()
endif()

velmora_library(room_ui CLIENT
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VoteDialogLayer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DisRoomLayer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ContuineRoomLayer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QMDissolveVoteUI.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QMGameUIBase.cpp
    DEPS velmora_room velmora_ui velmora_engine velmora_util velmora_log)
