/*
 * Fetches the player's past game rooms over HTTP and shows them in a table, each cell holding a
 * room's header and its players' point changes in two columns. init() checks the scene, builds an
 * empty table, registers as observer and sends the request; onHttpResponse() turns the JSON into
 * records_ and reloads the table, which then asks tableCellAtIndex() for cells. Both templates
 * stay hidden and serve as sources for clones. The page slides in and out with its parent.
 */
#include "lobby/GameRecordLists.h"

#include "base/QMLog.h"
#include "common/config/AppConfig.h"
#include "common/config/PlatformConfig.h"
#include "common/http/QMHttpRequest.h"
#include "common/http/QMWebApi.h"
#include "common/ui/QMUiSound.h"
#include "common/util/QMConverCode.h"
#include "engine/Director.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "lobby/LobbyWidgets.h"
#include "lobby/ServiceText.h"
#include "platform/QMPlatformLogic.h"

#include <rapidjson/document.h>

#include <cstdlib>

namespace QM {

namespace {

constexpr float kSlideSeconds = 0.3f;

// Gives an empty string for a missing key, a value that is not an object, or a member that is not
// a string: {"rs":"1"} yields "1", but {"rs":1} yields an empty string.
std::string member(const rapidjson::Value& v, const char* key)
{
    return v.IsObject() && v.HasMember(key) && v[key].IsString() ? std::string(v[key].GetString()) : std::string();
}

// A null parent is accepted because tableCellAtIndex() passes on the result of its search for the
// title panel unchecked.
void setText(engine::Node* parent, const char* name, const std::string& text)
{
    if (auto* t = parent != nullptr ? parent->findChildByName<engine::ui::Text>(name) : nullptr) {
        t->setString(text);
    }
}

// The table's cell remembers the index it shows.
class RecordCell final : public engine::ui::TableViewCell
{
public:
    long shown = -1;
};

} // namespace

engine::Ptr<GameRecordLists> GameRecordLists::create()
{
    auto layer = std::make_shared<GameRecordLists>();
    return layer->init() ? layer : nullptr;
}

GameRecordLists::~GameRecordLists()
{
    // Ends the observation that init() began with a plain this, so a late answer does not reach a
    // destroyed page. It also runs when init() failed before registering.
    QMHttpRequest::getInstance()->removeObserver(this);
}

bool GameRecordLists::init()
{
    if (!QMLayer::init()) {
        return false;
    }
    if (CsbNode(kSceneFile) == nullptr) {
        QMLog::logError("GameRecordLists: %s cannot be loaded", kSceneFile);
        return false;
    }
    auto* close = getChild<engine::ui::Widget>("Button_Close");
    engine::Node* panel = getChild("Panel_Table");
    cellTemplate_ = getChild("Panel_Table_Cell");
    rowTemplate_ = getChild("Panel_ListCell");
    if (close == nullptr || panel == nullptr || cellTemplate_ == nullptr || rowTemplate_ == nullptr) {
        QMLog::logError("GameRecordLists: %s lacks one of its widgets", kSceneFile);
        return false;
    }
    cellTemplate_->setVisible(false);
    rowTemplate_->setVisible(false);
    addPressFeedback(close, [this](engine::ui::Widget*) { closeRanking(); });
    const engine::Size size = panel->getContentSize();
    const engine::Size cellSize = cellTemplate_->getContentSize();
    auto table = engine::ui::TableView::create(this, {size.width, size.height - 5});
    table->setDirection(engine::ui::ScrollView::Direction::VERTICAL);
    table->setVerticalFillOrder(engine::ui::TableView::VerticalFillOrder::TOP_DOWN);
    table->setDelegate(this);
    table->setAnchorPoint({0, 0});
    // Centres the cells in the panel: with a panel 800 wide and cells 700 wide, the table starts
    // at 400 - 350 = 50.
    table->setPosition(size.width / 2 - cellSize.width / 2, 0);
    table->setName("TableView_record");
    panel->addChild(table);
    table_ = table.get();
    table_->reloadData();

    QMHttpRequest* http = QMHttpRequest::getInstance();
    http->addObserver(this);
    http->request(QMWebApi::getUserGameRecordRoom(PlatformConfig::getRecordUrl(),
                                                  QMPlatformLogic::getInstance()->loginResult.userId,
                                                  static_cast<int>(AppConfig::kGameNameId), 1));
    return true;
}

void GameRecordLists::openRank(engine::Node* parent, const engine::Vec2& position, int zOrder, int tag)
{
    // A page that already has a parent is left alone, so a second call neither adds it twice nor
    // moves the parent again.
    if (parent == nullptr || getParent() != nullptr) {
        return;
    }
    setPosition(position);
    parent->addChild(shared_from_this(), zOrder, tag);
    const float width = engine::Director::getInstance()->getVisibleSize().width;
    parent->runAction(engine::MoveBy::create(kSlideSeconds, {-width, 0}));
}

void GameRecordLists::closeRanking()
{
    if (closing_ || getParent() == nullptr) {
        return;
    }
    // Stops a second press during the slide from moving the parent another screen width.
    closing_ = true;
    QMUiSound::play(QMUiSound::kClose);
    const float width = engine::Director::getInstance()->getVisibleSize().width;
    // The action belongs to the parent and may fire after the page is gone, hence the weak
    // pointer.
    engine::WeakPtr<engine::Node> weak = weak_from_this();
    getParent()->runAction(
        engine::Sequence::create({engine::MoveBy::create(kSlideSeconds, {width, 0}), engine::CallFunc::create([weak] {
                                      if (auto self = weak.lock()) {
                                          self->removeFromParent();
                                      }
                                  })}));
}

void GameRecordLists::onHttpResponse(const std::string& name, bool succeeded, const std::string& data)
{
    if (name != "GetUserGameRecordRoom") {
        return;
    }
    if (!succeeded) {
        showServicePrompt("查询失败！");
        return;
    }
    if (data.empty()) {
        showServicePrompt("查询失败");
        return;
    }
    // From here on records_ no longer matches the cells on screen, so each exit below reloads the
    // table. The two failures above return before this and leave the earlier list in place.
    records_.clear();
    rapidjson::Document doc;
    doc.Parse(data.c_str(), data.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        showServicePrompt("查询失败");
        table_->reloadData();
        return;
    }
    // strtol gives 0 for an empty string too, so an answer without a usable "rs" counts as
    // refused. The message is converted from GB2312 for display.
    if (std::strtol(member(doc, "rs").c_str(), nullptr, 10) == 0) {
        showServicePrompt(QMConverCode::GB2312ToUtf8(member(doc, "msg")));
        table_->reloadData();
        return;
    }
    // An accepted answer without a "List" array leaves the table empty and shows no prompt.
    if (doc.HasMember("List") && doc["List"].IsArray()) {
        for (const rapidjson::Value& room : doc["List"].GetArray()) {
            RecordList r{member(room, "RecordIndex"), member(room, "RoomName"), member(room, "EndTime"), {}};
            if (room.IsObject() && room.HasMember("Record") && room["Record"].IsArray()) {
                for (const rapidjson::Value& p : room["Record"].GetArray()) {
                    r.players.push_back({member(p, "UserID"), member(p, "NickName"), member(p, "ChangePoint")});
                }
            }
            records_.push_back(std::move(r));
        }
    }
    table_->reloadData();
}

engine::Size GameRecordLists::tableCellSizeForIndex(engine::ui::TableView*, long)
{
    return cellTemplate_->getContentSize();
}

engine::Ptr<engine::ui::TableViewCell> GameRecordLists::tableCellAtIndex(engine::ui::TableView* table, long idx)
{
    // A cell the table already holds for this index is handed back as it is, which saves cloning
    // the template and filling the player list again.
    if (auto* existing = dynamic_cast<RecordCell*>(table->cellAtIndex(idx));
        existing != nullptr && existing->shown == idx) {
        return std::static_pointer_cast<engine::ui::TableViewCell>(existing->shared_from_this());
    }
    auto cell = std::make_shared<RecordCell>();
    cell->init();
    cell->shown = idx;
    if (idx < 0 || static_cast<std::size_t>(idx) >= records_.size()) {
        return cell;
    }
    const RecordList& r = records_[static_cast<std::size_t>(idx)];
    const engine::Size size = cellTemplate_->getContentSize();
    engine::Ptr<engine::Node> clone = cellTemplate_->clone();
    clone->setVisible(true);
    clone->setAnchorPoint({0.5f, 0.5f});
    clone->setPosition(size.width / 2, size.height / 2);
    clone->setName("RecordCell");
    cell->addChild(clone);
    setText(clone.get(), "myrankingText", intText(idx + 1));
    engine::Node* title = clone->findChildByName("Panel_title");
    setText(title, "Text_name", "房间号:" + r.roomName);
    setText(title, "Text_time", r.endTime);
    auto* people = clone->findChildByName<engine::ui::ListView>("ListView_People");
    if (people != nullptr) {
        people->removeAllItems();
        for (std::size_t k = 1; k <= r.players.size(); ++k) {
            // Two players share a line: k = 1 and 2 give row 0, k = 3 and 4 give row 1, k = 5
            // gives row 2. The loop below adds lines until that row exists.
            const std::size_t row = (k + 1) / 2 - 1;
            while (people->getItems().size() <= row) {
                engine::Ptr<engine::Node> line = rowTemplate_->clone();
                line->setVisible(true);
                // Both halves start hidden and are shown as players fill them, so with five
                // players the right half of the third line stays blank.
                line->findChildByName("Panel_Left")->setVisible(false);
                line->findChildByName("Panel_Right")->setVisible(false);
                people->pushBackCustomItem(line);
            }
            engine::Node* side = people->getItem(row)->findChildByName(k % 2 == 1 ? "Panel_Left" : "Panel_Right");
            side->setVisible(true);
            setText(side, "Text_Name", r.players[k - 1].nickName);
            setText(side, "Text_Coin", r.players[k - 1].changePoint);
        }
    }
    return cell;
}

long GameRecordLists::numberOfCellsInTableView(engine::ui::TableView*)
{
    return static_cast<long>(records_.size());
}

} // namespace QM
