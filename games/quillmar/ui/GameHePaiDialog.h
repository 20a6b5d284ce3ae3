#pragma once
// GameHePaiDialog: the deal's two yes/no questions from "Quillmar/uiHePaiDialogScene.csb": he-pai (和牌,
// "HePaiPanel1") or fan-pai (翻牌, "HePaiPanel2"). Each panel's "btnCancel" and "btnConfirm" report the choice to the
// table (1 / 2 for he-pai, 3 / 4 for fan-pai), then the dialog removes itself. The table adds it under the name
// "HeiPaiDialog".
//
// Thread safety: UI thread only. Lifetime: a child of the table screen; `table` outlives it.

#include "common/ui/QMLayer.h"
#include "games/quillmar/ui/IGameResultTable.h"

namespace Quillmar {

class GameHePaiDialog : public QM::QMLayer
{
public:
    static constexpr const char* kSceneFile = "Quillmar/uiHePaiDialogScene.csb";
    static constexpr const char* kName = "HeiPaiDialog";

    // hePai true: the he-pai question; false: the fan-pai question.
    static engine::Ptr<GameHePaiDialog> create(IGameResultTable* table, bool hePai);

    using QM::QMLayer::init;
    bool init(IGameResultTable* table, bool hePai);

private:
    void answer(int choice);

    IGameResultTable* table_ = nullptr;
    bool answered_ = false;
};

} // namespace Quillmar
