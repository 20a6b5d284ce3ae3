# velmora_config — deployment settings (settings file and environment), the platform configuration with the web-API
# address builders and the fixed connection settings, config.json, and the background/foreground reactions.
# RapidJSON is used inside the sources only (no public header includes it), so it stays out of the installed
# package's link interface.
velmora_library(config CLIENT
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/QMSettings.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PlatformConfig.cpp
        ${CMAKE_CURRENT_LIST_DIR}/AppConfig.cpp
        ${CMAKE_CURRENT_LIST_DIR}/AppLifecycle.cpp
    DEPS velmora_util velmora_network velmora_engine_core
    PRIVATE_DEPS $<BUILD_INTERFACE:velmora_rapidjson>)
