# velmora_util — text conversion (GBK <-> UTF-8 through the C library's iconv), URL encoding, the MD5 digest, the
# input validators and chat-text cutting, and the games' event registry.
velmora_library(util CLIENT
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/QMConverCode.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MD5_CTX.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Tools.cpp
        ${CMAKE_CURRENT_LIST_DIR}/QMEventManeger.cpp
    DEPS velmora_log Iconv::Iconv)
