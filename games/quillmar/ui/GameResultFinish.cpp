/*
 * Fills the final score sheet of four seats. init loads the scene, checks that the nodes used
 * later exist and gives the rows a neutral look; doSetUserInfo then adds names and heads, and
 * doSetResultInfo the numbers, marks and title. Since init refuses an incomplete scene, the fill
 * methods use their lookups without null tests, so they must run after a successful init. Both
 * buttons report to the table and share closing_, which silences them once the layer is being
 * left.
 */
#include "games/quillmar/ui/GameResultFinish.h"

#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LabelWidget.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "games/quillmar/ui/GameResultRound.h"
#include "games/quillmar/ui/SceneRoot.h"

#include <cstdio>

namespace Quillmar {

namespace {
// Children each row must have. A node that a fill method looks up by name belongs in this list, or
// its lookup there loses its guarantee.
constexpr const char* kRowNodes[] = {"txtNickName",       "imgHeadBack",    "imgBigWinner",
                                     "imgPaoWang",        "imgOpenUser",    "txtFtnHuCount",
                                     "txtFtnZhuangCount", "txtFtnPaoCount", "txtFtnWinScore"};

// Serves both text widgets a scene node may be built from. A null node or one of another type is
// passed over, as dynamic_cast then gives null.
void setText(engine::Node* node, const std::string& text)
{
    if (auto* t = dynamic_cast<engine::ui::Text*>(node)) {
        t->setString(text);
    } else if (auto* l = dynamic_cast<engine::ui::LabelWidget*>(node)) {
        l->setString(text);
    }
}

// The longest long long takes 20 characters with its sign, so 40 bytes also hold the suffix and
// the terminator. The format must take exactly one long long.
std::string number(long long value, const char* format = "%lld")
{
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

engine::Ptr<GameResultFinish> GameResultFinish::create(IGameResultTable* table)
{
    auto layer = std::make_shared<GameResultFinish>();
    if (!layer->init(table)) {
        return nullptr;
    }
    return layer;
}

bool GameResultFinish::init(IGameResultTable* table)
{
    if (!QMLayer::init()) {
        return false;
    }
    table_ = table;
    main_ = SceneRoot::load(this, kSceneFile, true);
    if (main_ == nullptr) {
        return false;
    }
    shine_ = SceneRoot::need(main_, "imgShine", kSceneFile);
    title_ = SceneRoot::need<engine::ui::ImageView>(main_, "imgTitle", kSceneFile);
    auto* back = SceneRoot::need<engine::ui::Button>(main_, "btnReturn", kSceneFile);
    auto* share = SceneRoot::need<engine::ui::Button>(main_, "btnShare", kSceneFile);
    if (shine_ == nullptr || title_ == nullptr || back == nullptr || share == nullptr) {
        return false;
    }
    shine_->setVisible(false);
    title_->setVisible(false);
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
        // The loss look is the default; doSetResultInfo changes just the rows whose total reaches
        // 1.
        setRowBackground(i, kLossBg);
        rows_[i]->findChildByName("imgPaoWang")->setVisible(false);
        rows_[i]->findChildByName("imgBigWinner")->setVisible(false);
        rows_[i]->findChildByName("imgOpenUser")->setVisible(false);
        setText(rows_[i]->findChildByName("txtNickName"), "");
        setText(rows_[i]->findChildByName("txtFtnHuCount"), "0");
        setText(rows_[i]->findChildByName("txtFtnZhuangCount"), "0");
        setText(rows_[i]->findChildByName("txtFtnPaoCount"), "0");
        setText(rows_[i]->findChildByName("txtFtnWinScore"), "0胡");
    }
    back->addClickEventListener([this](engine::ui::Widget*) {
        if (closing_) {
            return;
        }
        // Raised before the table is told, so no further tap on either button is reported while
        // the layer goes.
        closing_ = true;
        if (table_ != nullptr) {
            table_->doGameFinishEndEvent(0);
        }
        removeFromParent();
    });
    share->addClickEventListener([this](engine::ui::Widget*) {
        if (!closing_ && table_ != nullptr) {
            table_->doGameFinishEndEvent(1);
        }
    });
    return true;
}

// Keeps the file name besides showing it, because getRowBackground answers from backgrounds_. A
// row may be a Layout or an ImageView, and each has its own call for a picture.
void GameResultFinish::setRowBackground(int seat, const std::string& file)
{
    backgrounds_[seat] = file;
    engine::Node* row = rows_[seat];
    if (auto* panel = dynamic_cast<engine::ui::Layout*>(row)) {
        panel->setBackGroundImage(file);
    } else if (auto* image = dynamic_cast<engine::ui::ImageView*>(row)) {
        image->loadTexture(file);
    }
}

// A seat outside 0 to 3 gives a null row, which SetResultRowUser ignores.
void GameResultFinish::doSetUserInfo(int seat, const std::string& name, bool boy, engine::Node* head)
{
    (void)boy;
    SetResultRowUser(getRow(seat), name, head, kHeadRadius);
}

// Takes two passes: the first writes the numbers and finds the highest total and pao count, the
// second compares each seat with them. With totals 12, 12, -8 and -16 highest is 12, so the first
// two rows get the win background and the big-winner mark.
void GameResultFinish::doSetResultInfo(const CFinishEndData& data)
{
    // 1. The title.
    title_->setVisible(true);
    auto* title = static_cast<engine::ui::ImageView*>(title_);
    // The seat is tested first to keep the index inside the array. A total of exactly 0 gets the
    // loss title.
    const bool won = data.bMySeat < kSeatCount && data.iTotalScore[data.bMySeat] >= 1;
    if (won) {
        shine_->setVisible(true);
        title->loadTexture(kTitleWin);
    } else {
        title->loadTexture(kTitleLoss);
    }
    // 2. The numbers, and the highest total and pao count.
    std::int64_t highest = 0;
    int mostPao = 0;
    for (int i = 0; i < kSeatCount; ++i) {
        engine::Node* row = rows_[i];
        // highest starts at 0, so negative totals do not count towards it, and a seat at 0 takes
        // the mark when nobody is above 0.
        if (data.iTotalScore[i] > highest) {
            highest = data.iTotalScore[i];
        }
        if (data.bPaoCount[i] > mostPao) {
            mostPao = data.bPaoCount[i];
        }
        if (i == data.bOwnerSeat) {
            row->findChildByName("imgOpenUser")->setVisible(true);
        }
        for (const char* name : {"txtFtnHuCount", "txtFtnZhuangCount", "txtFtnPaoCount", "txtFtnWinScore"}) {
            row->findChildByName(name)->setVisible(true);
        }
        setText(row->findChildByName("txtFtnHuCount"), number(data.bHuCount[i]));
        setText(row->findChildByName("txtFtnZhuangCount"), number(data.bBankerCount[i]));
        setText(row->findChildByName("txtFtnPaoCount"), number(data.bPaoCount[i]));
        setText(row->findChildByName("txtFtnWinScore"), number(data.iTotalScore[i], "%lld胡"));
    }
    // 3. The backgrounds and the marks; every seat that ties for the highest gets the mark.
    for (int j = 0; j < kSeatCount; ++j) {
        engine::Node* row = rows_[j];
        if (data.iTotalScore[j] >= 1) {
            setRowBackground(j, kWinBg);
        }
        if (data.iTotalScore[j] >= highest) {
            row->findChildByName("imgBigWinner")->setVisible(true);
        }
        if (mostPao != 0 && data.bPaoCount[j] >= mostPao) {
            row->findChildByName("imgPaoWang")->setVisible(true);
        }
    }
}

} // namespace Quillmar
