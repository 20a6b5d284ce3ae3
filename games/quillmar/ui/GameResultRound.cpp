/*
 * Shows the outcome of one round row by row, and supplies the name and head drawing that the final
 * score sheet uses too. init checks the scene's nodes and hides what depends on the result;
 * doSetUserInfo then fills in the players, and doSetResultInfo the marks, scores and cards. The
 * card list is built anew for each fill and carries a fixed name, by which the previous one is
 * found and removed. The confirm button tells the table first and then takes the layer away.
 */
#include "games/quillmar/ui/GameResultRound.h"

#include "common/util/QMConverCode.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LabelWidget.h"
#include "engine/ui/Text.h"
#include "games/quillmar/ui/HeadPicture.h"
#include "games/quillmar/ui/ResultRoundCardList.h"
#include "games/quillmar/ui/SceneRoot.h"

#include <cstdio>

namespace Quillmar {

namespace {
// Names init checks in each row, so that later lookups of them need no null test.
constexpr const char* kRowNodes[] = {"imgHuBack",      "imgRltType",  "imgBankerIcon", "txtNickName",
                                     "txtFntRltScore", "imgHeadBack", "txtHuType"};
// Place of the head picture in the coordinates of "imgHeadBack", its parent.
constexpr float kHeadX = 56.0f;
constexpr float kHeadY = 60.0f;

void setText(engine::Node* node, const std::string& text)
{
    if (auto* t = dynamic_cast<engine::ui::Text*>(node)) {
        t->setString(text);
    } else if (auto* l = dynamic_cast<engine::ui::LabelWidget*>(node)) {
        l->setString(text);
    }
}

// The cast is needed because %lld takes long long, while int64_t is another type on some
// platforms.
std::string huText(std::int64_t value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%lld胡", static_cast<long long>(value));
    return text;
}

} // namespace

// Leaves the table's own head alone: a new sprite is made from the same sprite frame and placed in
// the row. The previous picture is removed before head is examined, so a call with a null head, or
// one without a picture, leaves the ring empty and not with an earlier player's face.
void SetResultRowUser(engine::Node* row, const std::string& name, engine::Node* head, float radius)
{
    if (row == nullptr) {
        return;
    }
    if (engine::Node* nick = row->findChildByName("txtNickName")) {
        nick->setVisible(true);
        setText(nick, QM::QMConverCode::GB2312ToUtf8(name));
    }
    engine::Node* back = row->findChildByName("imgHeadBack");
    if (back == nullptr) {
        return;
    }
    back->setVisible(true);
    back->removeChildByName(HeadPicture::kNodeName);
    if (head == nullptr) {
        return;
    }
    engine::Sprite* source = HeadPicture::pictureOf(head->getChildByName(HeadPicture::kNodeName));
    // Without a sprite frame there is nothing to build the copy from, so the row stays without a
    // picture.
    if (source == nullptr || !source->getSpriteFrame()) {
        return;
    }
    if (engine::Ptr<engine::Node> circle =
            HeadPicture::make(engine::Sprite::createWithSpriteFrame(source->getSpriteFrame()), radius)) {
        circle->setPosition(kHeadX, kHeadY);
        // Over the frame's picture, whose middle is filled: the head covers it inside the ring.
        back->addChild(circle, 1);
    }
}

engine::Ptr<GameResultRound> GameResultRound::create(IGameResultTable* table)
{
    auto layer = std::make_shared<GameResultRound>();
    if (!layer->init(table)) {
        return nullptr;
    }
    return layer;
}

bool GameResultRound::init(IGameResultTable* table)
{
    if (!QMLayer::init()) {
        return false;
    }
    table_ = table;
    main_ = SceneRoot::load(this, kSceneFile, true);
    if (main_ == nullptr) {
        return false;
    }
    for (int i = 0; i < kSeatCount; ++i) {
        rows_[i] = SceneRoot::need(main_, "UserPanel" + std::to_string(i), kSceneFile);
        if (rows_[i] == nullptr) {
            return false;
        }
        for (const char* name : kRowNodes) {
            if (SceneRoot::need(rows_[i], name, kSceneFile) == nullptr) {
                return false;
            }
        }
        rows_[i]->findChildByName("imgHuBack")->setVisible(false);
        rows_[i]->findChildByName("imgRltType")->setVisible(false);
        rows_[i]->findChildByName("imgBankerIcon")->setVisible(false);
        engine::Node* nick = rows_[i]->findChildByName("txtNickName");
        setText(nick, "");
        nick->setVisible(false);
        engine::Node* score = rows_[i]->findChildByName("txtFntRltScore");
        setText(score, "0胡");
        score->setVisible(false);
    }
    auto* confirm = SceneRoot::need<engine::ui::Button>(main_, "btnConfirm", kSceneFile);
    if (confirm == nullptr) {
        return false;
    }
    confirm->addClickEventListener([this](engine::ui::Widget*) {
        if (closing_) {
            return;
        }
        // Set first, so that a quick second tap cannot report the end of the round twice.
        closing_ = true;
        if (table_ != nullptr) {
            table_->doGameRoundEndEvent(0);
        }
        removeFromParent();
    });
    return true;
}

// The name takes the same conversion as the nicknames, so the label receives UTF-8.
std::string GameResultRound::getHuTypeName(std::int32_t type)
{
    return QM::QMConverCode::GB2312ToUtf8(GetHuTypeName(type));
}

std::string GameResultRound::markFile(int mark)
{
    return "Quillmar/RltRound/imgRltType" + std::to_string(mark) + ".png";
}

void GameResultRound::doSetUserInfo(int seat, const std::string& name, bool boy, engine::Node* head)
{
    (void)boy;
    SetResultRowUser(getRow(seat), name, head, kHeadRadius);
}

// seat must be 0 to 3, since rows_ is indexed directly; doSetResultInfo calls it from its seat
// loop.
void GameResultRound::showMark(int seat, int mark)
{
    auto* image = dynamic_cast<engine::ui::ImageView*>(rows_[seat]->findChildByName("imgRltType"));
    if (image != nullptr) {
        image->setVisible(true);
        image->loadTexture(markFile(mark));
    }
}

// Indexes the record by logic seat. Example: banker 0, winner 2, provider 0, bZiMo 0 and an
// ordinary hu type give row 0 the banker icon and mark 2, while row 2 gets the winning card and
// the hu name.
void GameResultRound::doSetResultInfo(const CRoundEndData& data)
{
    for (int i = 0; i < kSeatCount; ++i) {
        engine::Node* row = rows_[i];
        // 1. The result mark.
        if (i == data.bBankerSeat) {
            row->findChildByName("imgBankerIcon")->setVisible(true);
            if (data.iHuType == HU_BANKER_MARK) {
                showMark(i, 3);
            } else if (data.bWinSeat > 3) {
                // Tested before the provider, so in a round without a winner the banker's row
                // shows mark 1 whatever bProvideSeat holds.
                showMark(i, 1);
            } else if (data.bZiMo == 0 && i == data.bProvideSeat) {
                showMark(i, 2);
            }
        } else if (data.iHuType != HU_BANKER_MARK && data.bZiMo == 0 && data.bWinSeat < kSeatCount &&
                   i == data.bProvideSeat) {
            // Only a win has a seat that gave the winning card: a round without a winner names none.
            showMark(i, 2);
        }
        // 2. The score.
        engine::Node* score = row->findChildByName("txtFntRltScore");
        score->setVisible(true);
        setText(score, huText(data.iScore[i]));
        // 3. The cards; a second fill replaces the first row of cards.
        row->removeChildByName(kCardListName);
        // If the list cannot be created, the row still has its marks and score; the winner's hu
        // name is then left out too, as it is set inside this block.
        if (engine::Ptr<ResultRoundCardList> cards = ResultRoundCardList::create()) {
            cards->setName(kCardListName);
            cards->setPosition(kCardListX, 0);
            row->addChild(cards);
            cards->doDrawHandCard(data.bHandCard[i]);
            cards->doDrawShowCard(data.iGroupType[i], data.bGroupCard[i], data.bGroupCount[i]);
            // 4. The winner's card and hu type.
            if (i == data.bWinSeat) {
                // bWinSeat matches no row when nobody won, so the hu box then stays hidden as init
                // left it.
                cards->doDrawHuCard(data.bHuCard);
                engine::Node* box = row->findChildByName("imgHuBack");
                box->setVisible(true);
                setText(box->findChildByName("txtHuType"), getHuTypeName(data.iHuType));
            }
        }
    }
}

} // namespace Quillmar
