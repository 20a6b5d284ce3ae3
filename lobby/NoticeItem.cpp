/*
 * Loads the cell's scene file, keeps pointers to its three labels and fills them for one notice.
 */
#include "lobby/NoticeItem.h"

#include "base/QMLog.h"
#include "engine/SceneReader.h"
#include "engine/ui/Text.h"

namespace QM {

engine::Ptr<NoticeItem> NoticeItem::create()
{
    auto cell = std::make_shared<NoticeItem>();
    return cell->init() ? cell : nullptr;
}

bool NoticeItem::init()
{
    if (!engine::ui::TableViewCell::init()) {
        return false;
    }
    engine::Ptr<engine::Node> item = engine::SceneReader::load(kSceneFile);
    if (!item) {
        QMLog::logError("NoticeItem: %s cannot be loaded", kSceneFile);
        return false;
    }
    item->setPosition(200, 170);
    addChild(item);
    // A missing label and a node of another type both give null here, and the return below then
    // fails init(). The setters can therefore use the pointers unchecked.
    title_ = dynamic_cast<engine::ui::Text*>(item->findChildByName("Text_title"));
    content_ = dynamic_cast<engine::ui::Text*>(item->findChildByName("Text_content"));
    time_ = dynamic_cast<engine::ui::Text*>(item->findChildByName("Text_time"));
    return title_ != nullptr && content_ != nullptr && time_ != nullptr;
}

// All three labels are overwritten, so a reused cell keeps no text of its previous notice.
void NoticeItem::setNotice(const std::string& title, const std::string& time, const std::string& content)
{
    title_->setString(title);
    time_->setString(time);
    content_->setString(content);
}

} // namespace QM
