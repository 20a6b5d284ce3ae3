# common/http.cmake — included by common/CMakeLists.txt:
#   velmora_http           the web API sender QMHttpRequest with its observers, the form builder QMHttpForm and the
#                          request forms QMWebApi, on the engine's HTTP client
#   velmora_audio_engine   the screens' audio front end QMAudioEngine (switches in the user-default store), on the
#                          engine's audio player
velmora_library(http CLIENT
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/QMHttpRequest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QMHttpForm.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QMWebApi.cpp
    DEPS velmora_engine_http velmora_util velmora_log)

velmora_library(audio_engine CLIENT
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QMAudioEngine.cpp
    DEPS velmora_engine_audio velmora_engine_storage)
