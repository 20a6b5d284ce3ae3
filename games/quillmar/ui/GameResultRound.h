#pragma once
// GameResultRound: the result of one round, one row per logic seat ("UserPanel0" … "UserPanel3" of
// "Quillmar/uiRoundResultScene.csb"): name and head, the banker mark, a result mark, the round's score, the seat's
// hand and groups at the end and, for the winner, the winning card and the hu type's name. "btnConfirm" reports
// doGameRoundEndEvent(0) to the table and removes the layer.
//
// Result marks: on the banker's row mark 3 ("imgRltType3") for hu type 0x10000, else mark 1 when nobody won, else
// mark 2 when the banker gave the winning card; on another row mark 2 when it gave the winning card (not for hu type
// 0x10000, a self-drawn win, or a round without a winner, which names no provider).
//
// Thread safety: UI thread only. Lifetime: a child of the table screen; `table` outlives it.

#include "common/ui/QMLayer.h"
#include "games/quillmar/ResultRecords.h"
#include "games/quillmar/ui/IGameResultTable.h"

#include <cstdint>
#include <string>

namespace Quillmar {

class GameResultRound : public QM::QMLayer
{
public:
    static constexpr const char* kSceneFile = "Quillmar/uiRoundResultScene.csb";
    static constexpr const char* kName = "GameResultRound";
    static constexpr float kHeadRadius = 45.0f;
    static constexpr float kCardListX = 180.0f;
    static constexpr const char* kCardListName = "ResultRoundCardList";

    // None when the scene file cannot be loaded or lacks one of its nodes.
    static engine::Ptr<GameResultRound> create(IGameResultTable* table);

    using QM::QMLayer::init;
    bool init(IGameResultTable* table);

    // seat: logic seat 0-3; name: GBK (or UTF-8); head: the seat's head button, whose child "imgUserHead" holds the
    // picture (none: no picture). The gender flag is not used.
    void doSetUserInfo(int seat, const std::string& name, bool boy, engine::Node* head);
    void doSetResultInfo(const CRoundEndData& data);
    static std::string getHuTypeName(std::int32_t type);
    // The picture of a result mark (1-3).
    static std::string markFile(int mark);

    engine::Node* getRow(int seat) const { return seat >= 0 && seat < kSeatCount ? rows_[seat] : nullptr; }

private:
    void showMark(int seat, int mark);

    IGameResultTable* table_ = nullptr;
    engine::Node* main_ = nullptr;
    engine::Node* rows_[kSeatCount] = {};
    bool closing_ = false;
};

// Shared by both result screens: a seat's name and head picture in a row ("txtNickName", "imgHeadBack").
void SetResultRowUser(engine::Node* row, const std::string& name, engine::Node* head, float radius);

} // namespace Quillmar
