#pragma once
// GameRuleLayer: the card game's rules, readable in a scrolling text: a black layer that swallows touches and
// "platform/platformUi/gameRule.csb" ("Button_Close" closes it; "ScrollView_Rule" holds "Text_Rule").
//
// Thread safety: UI thread only.

#include "common/ui/QMLayer.h"

namespace QM {

class GameRuleLayer : public QMLayer
{
public:
    static constexpr const char* kSceneFile = "platform/platformUi/gameRule.csb";

    static engine::Ptr<GameRuleLayer> create();
    bool init() override;
    // Adds the dialog to the parent with the z-order, and with the tag when it is not 0.
    void showGameRuleLayer(engine::Node* parent, int zOrder, int tag);
    void closeRule();
};

} // namespace QM
