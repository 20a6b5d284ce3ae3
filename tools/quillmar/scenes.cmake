# velmora-quillmar-scenes: the card game's scene files whose layout is regular (the table with its four seats, the
# round result, the final tally), written at build time into the generated resources (target
# velmora_quillmar_scenes). The other scene files of the game are written by hand in resources/Quillmar/.
add_executable(velmora-quillmar-scenes ${CMAKE_CURRENT_LIST_DIR}/QuillmarScenes.cpp)
velmora_target_defaults(velmora-quillmar-scenes)

set(VELMORA_QUILLMAR_SCENES
    "${VELMORA_GENERATED_RESOURCES}/Quillmar/uiGameTableScene.csb"
    "${VELMORA_GENERATED_RESOURCES}/Quillmar/uiRoundResultScene.csb"
    "${VELMORA_GENERATED_RESOURCES}/Quillmar/uiFinishResultScene.csb")
add_custom_command(
    OUTPUT ${VELMORA_QUILLMAR_SCENES}
    COMMAND velmora-quillmar-scenes "${VELMORA_GENERATED_RESOURCES}"
    DEPENDS velmora-quillmar-scenes
    COMMENT "Writing the card game's scene files")
add_custom_target(velmora_quillmar_scenes ALL DEPENDS ${VELMORA_QUILLMAR_SCENES})
