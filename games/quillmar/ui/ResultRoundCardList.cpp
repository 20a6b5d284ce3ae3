/*
 * Draws one seat's cards from left to right along a shared cursor, x_, which starts at 0 in init.
 * The hand, group and winning-card methods each begin where the last one stopped, so the order of
 * calls is the order on screen. Nothing here clears earlier cards or rewinds the cursor, so a
 * repeated call adds to the row.
 */
#include "games/quillmar/ui/ResultRoundCardList.h"

#include "engine/Sprite.h"
#include "games/quillmar/ui/PokerCard.h"

namespace Quillmar {

namespace {
constexpr float kCardScale = 0.5f;
constexpr float kHuFrameScale = 0.55f;
constexpr const char* kIconName = "imgGroupIcon";
} // namespace

engine::Ptr<ResultRoundCardList> ResultRoundCardList::create()
{
    return engine::makeInit<ResultRoundCardList>();
}

bool ResultRoundCardList::init()
{
    if (!engine::Layer::init()) {
        return false;
    }
    setContentSize({kWidth, kHeight});
    x_ = 0;
    return true;
}

std::string ResultRoundCardList::getShowTypeFile(std::int32_t type)
{
    switch (type) {
    case OPERATE_CHI:
        return "Quillmar/RltRound/imgIconChi.png";
    case OPERATE_PENG:
        return "Quillmar/RltRound/imgIconPeng.png";
    case OPERATE_KAN:
        return "Quillmar/RltRound/imgIconKan.png";
    case OPERATE_TI:
    case OPERATE_TI_LONG:
        return "Quillmar/RltRound/imgIconTi.png";
    case OPERATE_SAO:
    case OPERATE_SAO_2:
        return "Quillmar/RltRound/imgIconSao.png";
    case OPERATE_PAO:
        return "Quillmar/RltRound/imgIconPao.png";
    // Any other type still gets a picture, so a group is not left without an icon name.
    default:
        return "Quillmar/RltRound/imgIconNull.png";
    }
}

void ResultRoundCardList::doDrawHandCard(const std::uint8_t (&columns)[kHandColumns][kColumnRows])
{
    bool drawn = false;
    // The first column without a real card in row 0 ends the hand, even if later columns hold
    // cards; a hole higher up is only skipped.
    for (int i = 0; i < kHandColumns && IsRealCard(columns[i][0]); ++i) {
        for (int row = 0; row < kColumnRows; ++row) {
            if (!IsRealCard(columns[i][row])) {
                continue;
            }
            if (engine::Ptr<PokerCard> card = PokerCard::create(columns[i][row], CARD_IMG_MEDIUM)) {
                card->setScale(kCardScale);
                // With x_ at 0, row 2 lands at (37.5, 96.75).
                card->setPosition(x_ + 37.5f, 26.75f + 35.0f * static_cast<float>(row));
                addChild(card, 2 - row);
                drawn = true;
            }
        }
        // The step is taken per column, whether or not its cards could be created: two columns
        // with cards move x_ by 2 · 38 + 15 = 91.
        x_ += 38.0f;
    }
    if (drawn) {
        x_ += 15.0f;
    }
}

void ResultRoundCardList::doDrawShowCard(const std::int32_t (&types)[kRoundEndGroups],
                                         const std::uint8_t (&groups)[kRoundEndGroups][kMaxGroupCards], int count)
{
    bool drawn = false;
    for (int g = 0; g < count && g < kRoundEndGroups; ++g) {
        const float start = x_;
        int b = 0;
        for (std::uint8_t byte : groups[g]) {
            if (byte == kEmptySlot) {
                // An empty slot takes no width and is not counted in b; any other byte that is no
                // real card is drawn as a back.
                continue;
            }
            if (engine::Ptr<PokerCard> card = PokerCard::create(byte, CARD_IMG_LARGE)) {
                card->setScale(kCardScale);
                card->setPosition(x_ + 37.5f, 59.75f);
                addChild(card);
                drawn = true;
            }
            // Advanced even when the card could not be created, so that x_ and b stay in step for
            // the icon.
            x_ += 40.0f;
            ++b;
        }
        x_ += 10.0f;
        if (engine::Ptr<engine::Sprite> icon = engine::Sprite::create(getShowTypeFile(types[g]))) {
            icon->setName(kIconName);
            // The division is on integers: three cards give (120 + 35) / 2 = 77, so the icon sits
            // at start + 77. It is measured from start because x_ has already passed the group.
            icon->setPosition(start + static_cast<float>((40 * b + 35) / 2), 120.0f);
            addChild(icon, 5);
        }
    }
    if (drawn) {
        x_ += 15.0f;
    }
}

void ResultRoundCardList::doDrawHuCard(std::uint8_t card)
{
    x_ += 10.0f;
    engine::Ptr<engine::Sprite> frame = engine::Sprite::createWithSpriteFrameName("frame1.png");
    if (!frame) {
        return;
    }
    frame->setName(kHuFrameName);
    frame->setScale(kHuFrameScale);
    frame->setPosition(x_ + 29.0f, 69.0f);
    if (engine::Ptr<PokerCard> large = PokerCard::create(card, CARD_IMG_LARGE)) {
        // This position is in the frame's own space, and the card takes on the frame's 0.55 scale
        // as its child. x_ is not moved past the frame, so anything drawn afterwards would overlap
        // it.
        large->setPosition(52.5f, 134.5f);
        frame->addChild(large);
    }
    addChild(frame);
}

} // namespace Quillmar
