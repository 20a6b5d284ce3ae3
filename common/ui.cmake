# common/ui.cmake — included by common/CMakeLists.txt:
#   velmora_ui   the framework's UI building blocks (QMLayer with the screen adaptation, QMEditBox, LoadingLayer,
#                UserHead, CirCularNode, QMSprite, TextSprite, Shake, QMScene) and the prompt dialog GamePromptLayer,
#                on the engine layer; sounds go through QMAudioEngine
velmora_library(ui CLIENT
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/QMLayer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QMEditBox.cpp
        ${CMAKE_CURRENT_LIST_DIR}/LoadingLayer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/UserHead.cpp
        ${CMAKE_CURRENT_LIST_DIR}/CirCularNode.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TextSprite.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Shake.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QMUiSound.cpp
        ${CMAKE_CURRENT_LIST_DIR}/GamePromptLayer.cpp
    DEPS velmora_engine velmora_util velmora_audio_engine velmora_log)
