# The card game's table logic (velmora_quillmar_table): GameTableLogic, the room session's game observer for one
# desk, with its callback interface GameTableUICallback and its sound seam IGameTableAudio. No widget code: the
# table screen, the bots and the tests all drive it through the callback interface.
velmora_library(quillmar_table CLIENT
    SOURCES GameTableLogic.cpp
    DEPS velmora_quillmar_rules velmora_room velmora_engine_storage velmora_util velmora_log)
