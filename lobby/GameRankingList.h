#pragma once
// GameRankingList: the twenty richest players, asked of the platform server (133/0 with 20 rows wanted).
//
// Built from "platform/rank/rank.csb" over a black layer of opacity 100: a vertical table view filled from the top
// with the size of "Panel_Table", its cells the size of "Panel_Cell". The answer (handle code 1; any other shows
// "查询失败!") is read as 20 rows of MSG_GP_MoneyPaiHangBang_Item (a slot past the received body reads as zero): rows
// with 1 coin or more are listed; the player's own position is the last slot whose nick name is the player's, byte
// for byte (listed or not). "Panel_Cell" itself shows the player: the round head, the position ("20+" outside the
// twenty), the medal of the first three, the name and the coins. List cells are clones of it: medals for the first
// three (gold names and coins), the plum blossom hidden for the rest.
//
// openRank(parent, position, z, tag) adds the page at `position` and moves `parent` one screen width to the left
// over 0.3 s (the page slides in as the lobby slides out); closeRanking() moves it back and removes the page.
// The selector of 133/0 stays until the page is destroyed.
//
// Thread safety: UI thread only.

#include "common/ui/QMLayer.h"
#include "engine/ui/TableView.h"
#include "platform/QMServiceMessages.h"

#include <vector>

namespace QM {

struct QMSocketMessage;

class GameRankingList : public QMLayer, public engine::ui::TableViewDataSource, public engine::ui::TableViewDelegate
{
public:
    static constexpr const char* kSceneFile = "platform/rank/rank.csb";
    static constexpr const char* kGold = "platform/rank/res/Gold.png";
    static constexpr const char* kSilver = "platform/rank/res/Sliver.png";
    static constexpr const char* kCopper = "platform/rank/res/Copper.png";
    static constexpr const char* kBlossom = "platform/rank/res/hua1.png";

    static engine::Ptr<GameRankingList> create();
    ~GameRankingList() override;
    bool init() override;

    void openRank(engine::Node* parent, const engine::Vec2& position, int zOrder, int tag);
    void closeRanking();

    int ownPosition() const { return ownPosition_; }
    const std::vector<MSG_GP_MoneyPaiHangBang_Item>& rows() const { return rows_; }
    engine::ui::TableView* table() const { return table_; }

    engine::Size tableCellSizeForIndex(engine::ui::TableView* table, long idx) override;
    engine::Ptr<engine::ui::TableViewCell> tableCellAtIndex(engine::ui::TableView* table, long idx) override;
    long numberOfCellsInTableView(engine::ui::TableView* table) override;
    void tableCellTouched(engine::ui::TableView*, engine::ui::TableViewCell*) override {}

private:
    bool onAnswer(const QMSocketMessage& message);
    void showOwnRow();

    engine::Node* cellTemplate_ = nullptr;
    engine::ui::TableView* table_ = nullptr;
    std::vector<MSG_GP_MoneyPaiHangBang_Item> rows_;
    int ownPosition_ = -1;
    bool selector_ = false;
    bool closing_ = false;
};

} // namespace QM
