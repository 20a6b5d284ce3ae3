#pragma once
// GameRecordLists: the player's finished private-room games of the card game, from the web API
// ("GetUserGameRecordRoom": type=GetUserGameRecord, the player, name id 10100104, game type 1).
//
// Built from "platform/Record/Record.csb": a vertical table view filled from the top in "Panel_Table", each cell a
// clone of "Panel_Table_Cell" (number, "房间号:%s" with the room name, the end time) whose list view
// "ListView_People" shows the players two per row, clones of "Panel_ListCell" ("Panel_Left" for the odd players,
// "Panel_Right" for the even, each with "Text_Name" and "Text_Coin"). Answers: a failed transfer "查询失败！", an
// empty or unreadable body "查询失败", "rs" 0 its "msg". A cell already showing its index is kept; others are built
// anew. openRank / closeRanking slide it in and out like the ranking list.
//
// Thread safety: UI thread only.

#include "common/http/QMHttpDelegate.h"
#include "common/ui/QMLayer.h"
#include "engine/ui/TableView.h"

#include <string>
#include <vector>

namespace QM {

class GameRecordLists : public QMLayer,
                        public QMHttpDelegate,
                        public engine::ui::TableViewDataSource,
                        public engine::ui::TableViewDelegate
{
public:
    static constexpr const char* kSceneFile = "platform/Record/Record.csb";

    struct RecordcellList
    {
        std::string userId;
        std::string nickName;
        std::string changePoint;
    };
    struct RecordList
    {
        std::string recordIndex;
        std::string roomName;
        std::string endTime;
        std::vector<RecordcellList> players;
    };

    static engine::Ptr<GameRecordLists> create();
    ~GameRecordLists() override;
    bool init() override;

    void openRank(engine::Node* parent, const engine::Vec2& position, int zOrder, int tag);
    void closeRanking();

    const std::vector<RecordList>& records() const { return records_; }
    engine::ui::TableView* table() const { return table_; }

    void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) override;
    engine::Size tableCellSizeForIndex(engine::ui::TableView* table, long idx) override;
    engine::Ptr<engine::ui::TableViewCell> tableCellAtIndex(engine::ui::TableView* table, long idx) override;
    long numberOfCellsInTableView(engine::ui::TableView* table) override;
    void tableCellTouched(engine::ui::TableView*, engine::ui::TableViewCell*) override {}

private:
    engine::Node* cellTemplate_ = nullptr;
    engine::Node* rowTemplate_ = nullptr;
    engine::ui::TableView* table_ = nullptr;
    std::vector<RecordList> records_;
    bool closing_ = false;
};

} // namespace QM
