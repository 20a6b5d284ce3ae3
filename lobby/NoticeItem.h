#pragma once
// NoticeItem: one cell of the notice list: the scene file "platform/notice/NoticeItem.csb" placed at (200, 170) in
// the cell, with its labels "Text_title", "Text_content" and "Text_time".
//
// Thread safety: UI thread only.

#include "engine/ui/TableView.h"

#include <string>

namespace engine::ui {
class Text;
}

namespace QM {

class NoticeItem : public engine::ui::TableViewCell
{
public:
    static constexpr const char* kSceneFile = "platform/notice/NoticeItem.csb";

    // None when the scene file cannot be loaded.
    static engine::Ptr<NoticeItem> create();
    bool init() override;

    void setNotice(const std::string& title, const std::string& time, const std::string& content);

private:
    engine::ui::Text* title_ = nullptr;
    engine::ui::Text* content_ = nullptr;
    engine::ui::Text* time_ = nullptr;
};

} // namespace QM
