#pragma once
// NoticeList: the notice list dialog, the system messages of the web API.
//
// Built from "platform/notice/NoticeList.csb" (its position is its centre): a vertical table view filled from the
// top, of the size of the frame "Image_noticeBj" less 24 × 85, at (12, 55) in it, with cells of 400 × 200
// (NoticeItem). When it enters the scene it asks for the notices ("notice": GetSystemMsg, every page) and shows each
// one's title, time and content in answer order; a failed transfer shows "数据查询失败", an answer without a non-empty
// "list" changes nothing. "Button_return" scales "Image_Bg" to 0.3 over 0.1 s and removes the dialog. It stays an
// HTTP observer until it is destroyed. (The lobby's notice bar asks under its own name, so this list never takes the
// bar's one-notice answer for its own.)
//
// Thread safety: UI thread only.

#include "common/http/QMHttpDelegate.h"
#include "common/ui/QMLayer.h"
#include "engine/ui/TableView.h"

#include <string>
#include <vector>

namespace QM {

class NoticeList : public QMLayer,
                   public QMHttpDelegate,
                   public engine::ui::TableViewDataSource,
                   public engine::ui::TableViewDelegate
{
public:
    static constexpr const char* kSceneFile = "platform/notice/NoticeList.csb";
    static constexpr float kCellWidth = 400;
    static constexpr float kCellHeight = 200;

    struct DataNode
    {
        std::string title;
        std::string time;
        std::string content;
    };

    static engine::Ptr<NoticeList> create();
    ~NoticeList() override;
    bool init() override;
    void onEnter() override;

    const std::vector<DataNode>& notices() const { return notices_; }
    engine::ui::TableView* table() const { return table_; }

    // QMHttpDelegate
    void onHttpResponse(const std::string& name, bool succeeded, const std::string& data) override;
    // The table
    engine::Size tableCellSizeForIndex(engine::ui::TableView* table, long idx) override;
    engine::Ptr<engine::ui::TableViewCell> tableCellAtIndex(engine::ui::TableView* table, long idx) override;
    long numberOfCellsInTableView(engine::ui::TableView* table) override;
    void tableCellTouched(engine::ui::TableView*, engine::ui::TableViewCell*) override {}

private:
    engine::Node* background_ = nullptr;
    engine::ui::TableView* table_ = nullptr;
    std::vector<DataNode> notices_;
    bool asked_ = false;
};

} // namespace QM
