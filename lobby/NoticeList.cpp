/*
 * Fetches the system notices once and shows them in a table with reusable cells. init() builds the
 * table while notices_ is still empty, and onEnter() registers the observer and sends the request.
 * onHttpResponse() then refills notices_ and reloads the table, which calls back for the number,
 * size and content of its cells. Those callbacks read notices_, so it has to be filled before
 * reloadData().
 */
#include "lobby/NoticeList.h"

#include "base/QMLog.h"
#include "common/config/PlatformConfig.h"
#include "common/http/QMHttpRequest.h"
#include "common/http/QMWebApi.h"
#include "lobby/LobbyWidgets.h"
#include "lobby/NoticeItem.h"
#include "lobby/ServiceText.h"

#include <rapidjson/document.h>

namespace QM {

namespace {

// A missing key or a value that is not text gives an empty string. IsObject() has to come first,
// since rapidjson allows member lookup only on objects.
std::string member(const rapidjson::Value& v, const char* key)
{
    return v.IsObject() && v.HasMember(key) && v[key].IsString() ? std::string(v[key].GetString()) : std::string();
}

} // namespace

engine::Ptr<NoticeList> NoticeList::create()
{
    auto layer = std::make_shared<NoticeList>();
    return layer->init() ? layer : nullptr;
}

NoticeList::~NoticeList()
{
    // The observer was registered as a raw pointer, so it has to be withdrawn before the object is
    // gone.
    QMHttpRequest::getInstance()->removeObserver(this);
}

bool NoticeList::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("NoticeList: %s cannot be loaded", kSceneFile);
        return false;
    }
    background_ = getChild("Image_Bg");
    engine::Node* frame = getChild("Image_noticeBj");
    auto* back = getChild<engine::ui::Widget>("Button_return");
    if (background_ == nullptr || frame == nullptr || back == nullptr) {
        QMLog::logError("NoticeList: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    const engine::Size size = frame->getContentSize();
    // A frame of 424 × 285 gives a table of 400 × 200, the size of exactly one cell.
    auto table = engine::ui::TableView::create(this, {size.width - 24, size.height - 85});
    table->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
    table->setVerticalFillOrder(engine::ui::TableView::VerticalFillOrder::TOP_DOWN);
    table->setDelegate(this);
    table->setPosition(12, 55);
    table->setName("TableView_notice");
    frame->addChild(table);
    table_ = table.get();
    back->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) {
            scaleOutAndRemove(background_, this, 0.1f, 0.3f);
        }
    });
    table_->reloadData();
    return true;
}

void NoticeList::onEnter()
{
    QMLayer::onEnter();
    // A layer can enter a scene more than once; the flag keeps it to one request, even if that
    // request failed.
    if (asked_) {
        return;
    }
    asked_ = true;
    QMHttpRequest* http = QMHttpRequest::getInstance();
    http->addObserver(this);
    http->request(QMWebApi::noticeList(PlatformConfig::getNoticeUrl()));
}

void NoticeList::onHttpResponse(const std::string& name, bool succeeded, const std::string& data)
{
    // The name tells this dialog's answer from those to other requests.
    if (name != "notice") {
        return;
    }
    if (!succeeded) {
        showServicePrompt("数据查询失败");
        return;
    }
    rapidjson::Document doc;
    doc.Parse(data.c_str(), data.size());
    // The order matters: "list" is read only after it is known to exist. An empty list leaves the
    // shown notices alone.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("list") || !doc["list"].IsArray() ||
        doc["list"].Empty()) {
        return;
    }
    notices_.clear();
    for (const rapidjson::Value& n : doc["list"].GetArray()) {
        notices_.push_back(DataNode{member(n, "MTitle"), member(n, "AddTime"), member(n, "MContent")});
    }
    table_->reloadData();
}

engine::Size NoticeList::tableCellSizeForIndex(engine::ui::TableView*, long)
{
    return {kCellWidth, kCellHeight};
}

engine::Ptr<engine::ui::TableViewCell> NoticeList::tableCellAtIndex(engine::ui::TableView* table, long idx)
{
    // A cell that scrolled out of view is reused when the table has one; otherwise the cast gives
    // null and a new cell is made.
    engine::Ptr<engine::ui::TableViewCell> cell = table->dequeueCell();
    auto item = std::dynamic_pointer_cast<NoticeItem>(cell);
    if (!item) {
        item = NoticeItem::create();
    }
    if (item && idx >= 0 && static_cast<std::size_t>(idx) < notices_.size()) {
        const DataNode& n = notices_[static_cast<std::size_t>(idx)];
        item->setNotice(n.title, n.time, n.content);
    }
    return item;
}

long NoticeList::numberOfCellsInTableView(engine::ui::TableView*)
{
    return static_cast<long>(notices_.size());
}

} // namespace QM
