#pragma once
// GameResultFinish: the final tally of a private room, one column per logic seat ("UserPanel0" … "UserPanel3" of
// "Quillmar/uiFinishResultScene.csb"): rounds won, rounds as banker, pao count and total score, with the big-winner,
// pao-king and owner marks, and the local player's win or loss title ("imgShine" behind a win).
//
// Marks: every seat that ties for the highest total gets the big-winner mark (all of them when every total is 0);
// every seat that ties for the highest pao count gets the pao-king mark, none when every count is 0. A seat whose
// total is at least 1 has the win background "RltFinish/imgWinBg.png", the others "RltFinish/imgLossBg.png".
//
// Buttons: "btnReturn" reports doGameFinishEndEvent(0) and removes the layer; "btnShare" reports
// doGameFinishEndEvent(1) and the layer stays.
//
// Thread safety: UI thread only. Lifetime: a child of the table screen; `table` outlives it.

#include "common/ui/QMLayer.h"
#include "games/quillmar/ResultRecords.h"
#include "games/quillmar/ui/IGameResultTable.h"

#include <string>

namespace Quillmar {

class GameResultFinish : public QM::QMLayer
{
public:
    static constexpr const char* kSceneFile = "Quillmar/uiFinishResultScene.csb";
    static constexpr const char* kName = "GameResultFinish";
    static constexpr const char* kLossBg = "RltFinish/imgLossBg.png";
    static constexpr const char* kWinBg = "RltFinish/imgWinBg.png";
    static constexpr const char* kTitleWin = "Quillmar/RltFinish/imgTitleWin.png";
    static constexpr const char* kTitleLoss = "Quillmar/RltFinish/imgTitleLoss.png";
    static constexpr float kHeadRadius = 45.0f;

    static engine::Ptr<GameResultFinish> create(IGameResultTable* table);

    using QM::QMLayer::init;
    bool init(IGameResultTable* table);

    void doSetUserInfo(int seat, const std::string& name, bool boy, engine::Node* head);
    void doSetResultInfo(const CFinishEndData& data);

    engine::Node* getRow(int seat) const { return seat >= 0 && seat < kSeatCount ? rows_[seat] : nullptr; }
    // The background picture a row shows now.
    const std::string& getRowBackground(int seat) const { return backgrounds_[seat & 3]; }

private:
    void setRowBackground(int seat, const std::string& file);

    IGameResultTable* table_ = nullptr;
    engine::Node* main_ = nullptr;
    engine::Node* shine_ = nullptr;
    engine::Node* title_ = nullptr;
    engine::Node* rows_[kSeatCount] = {};
    std::string backgrounds_[kSeatCount];
    bool closing_ = false;
};

} // namespace Quillmar
