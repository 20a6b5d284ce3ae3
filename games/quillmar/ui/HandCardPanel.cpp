/*
 * Shows the player's own hand as columns of card sprites and turns touches on them into plays or
 * rearrangements. Cards arrive one by one while dealing, or as a whole column layout that replaces
 * everything shown. During a drag a copy follows the finger while the original stays hidden in the
 * list; the drop either goes to the table as a play or changes the card's column. A played card
 * leaves the hand only through doDeleteHandCard(), and a delayed pass then closes the gaps. Rows,
 * columns and columnCount_ are the real layout, and positions are recomputed from them.
 */
#include "games/quillmar/ui/HandCardPanel.h"

#include "engine/Touch.h"
#include "games/quillmar/ui/PokerCard.h"

#include <algorithm>
#include <cmath>

namespace Quillmar {

namespace {
constexpr const char* kCloseGapKey = "hand_close_gaps";
constexpr int kBottomZOrder = 2;
// Rows in one column; rearrange() refuses a drop on a column that already holds one card fewer
// than this.
constexpr int kMaxRows = kColumnRows;
} // namespace

engine::Ptr<HandCardPanel> HandCardPanel::create(IHandCardTable* table, float playLine)
{
    auto panel = std::make_shared<HandCardPanel>();
    if (!panel->init(table, playLine)) {
        return nullptr;
    }
    return panel;
}

bool HandCardPanel::init(IHandCardTable* table, float playLine)
{
    if (!engine::Layer::init()) {
        return false;
    }
    setContentSize({kWidth, kHeight});
    setAnchorPoint({0, 0});
    setPosition(0, 0);
    setName(kName);
    table_ = table;
    playLine_ = playLine;
    resetHandCardData();
    return true;
}

// Cancels the pending gap closing along with the sprites, so a timer from the old hand cannot
// rearrange the new one.
void HandCardPanel::resetHandCardUI()
{
    unschedule(kCloseGapKey);
    removeAllChildren();
    // The sprites are gone with the children; the list must not point at them any more.
    cards_.clear();
    movingCard_ = nullptr;
}

// Clears the list without removing the sprites, so on a filled panel resetHandCardUI() has to come
// first. It also withdraws the permission to play, which must be granted again after each redraw.
void HandCardPanel::resetHandCardData()
{
    targetColumn_ = kNoColumn;
    sendCount_ = 0;
    canOutCard_ = false;
    columnCount_ = 0;
    targetPoint_ = {0, 0};
    movingCard_ = nullptr;
    cards_.clear();
}

// Dealt cards fill rows of ten from the bottom left: index 13 gives column 3 of the second row.
engine::Vec2 HandCardPanel::getNextSendPos(int index)
{
    return {kStep * static_cast<float>(index % 10) + kHalfColumn, kStep * static_cast<float>(index / 10) + kBottomY};
}

// Gives the x of column 0 that centres the block: half of the free width plus half a column.
int HandCardPanel::columnX0(int columns, float width)
{
    // Truncated towards zero, as the layout has always placed the columns.
    return static_cast<int>(kHalfColumn + (width - kStep * static_cast<float>(columns)) / 2.0f);
}

// The block edges are not truncated, so they can differ from the drawn columns by a fraction of a
// unit.
float HandCardPanel::blockLeft() const
{
    return (getContentSize().width - kStep * columnCount_) / 2.0f;
}

float HandCardPanel::blockRight() const
{
    return (getContentSize().width + kStep * columnCount_) / 2.0f;
}

// Adds a card at the next dealing place and ignores values that are no real card. Row, column and
// touch are not set here; pushHandCard() sets them when it replaces the dealt cards with the final
// layout.
void HandCardPanel::sendHandCard(std::uint8_t card)
{
    if (!IsRealCard(card)) {
        return;
    }
    engine::Ptr<PokerCard> sprite = PokerCard::create(card, CARD_IMG_MEDIUM);
    if (!sprite) {
        return;
    }
    sprite->setName(kCardName);
    sprite->setPosition(getNextSendPos(sendCount_));
    // Upper rows are drawn behind lower ones: card 13 gets order 1, behind the bottom row's 2.
    addChild(sprite, kBottomZOrder - sendCount_ / 10);
    cards_.push_back(sprite.get());
    ++sendCount_;
}

// Replaces the whole hand. Columns must be packed from the left and filled from the bottom,
// because drawing stops at the first empty entry. An empty first entry leaves the panel cleared.
void HandCardPanel::pushHandCard(const std::uint8_t (&columns)[kHandColumns][kColumnRows])
{
    resetHandCardUI();
    resetHandCardData();
    if (!IsRealCard(columns[0][0])) {
        return; // an empty hand
    }
    int count = 0;
    for (const auto& column : columns) {
        if (IsRealCard(column[0])) {
            ++count;
        }
    }
    columnCount_ = static_cast<std::uint8_t>(count);
    const int x0 = columnX0(count, getContentSize().width);
    for (int i = 0; i < kHandColumns && IsRealCard(columns[i][0]); ++i) {
        for (int j = 0; j < kColumnRows && IsRealCard(columns[i][j]); ++j) {
            engine::Ptr<PokerCard> card = PokerCard::create(columns[i][j], CARD_IMG_MEDIUM);
            if (!card) {
                continue;
            }
            card->setName(kCardName);
            card->setPosition(static_cast<float>(x0) + kStep * static_cast<float>(i),
                              kBottomY + kStep * static_cast<float>(j));
            card->setRow(j);
            card->setColumn(i);
            card->setTouchable(true);
            // The draw order is kBottomZOrder minus the row. resetCardRow() recognises bottom
            // cards by this order, so the two must change together.
            addChild(card, kBottomZOrder - j);
            cards_.push_back(card.get());
        }
    }
}

// The index must be within cards_. The entry goes before the child, so the list never holds a
// pointer to a removed sprite.
void HandCardPanel::removeCard(std::size_t index)
{
    PokerCard* card = cards_[index];
    cards_.erase(cards_.begin() + static_cast<std::ptrdiff_t>(index));
    removeChild(card);
}

void HandCardPanel::discardMovingCard()
{
    if (movingCard_ != nullptr) {
        PokerCard* copy = movingCard_;
        movingCard_ = nullptr;
        removeChild(copy);
    }
}

// Removes the given values from the hand, one card per entry, so a value listed twice takes two
// cards. Values not found are skipped. Rows and columns keep their gaps until the scheduled pass
// runs.
void HandCardPanel::doDeleteHandCard(const std::uint8_t* cards, int count)
{
    if (cards == nullptr || count <= 0 || cards_.empty()) {
        return;
    }
    auto firstOf = [this](std::uint8_t value, bool movedOnly) -> std::size_t {
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            if (cards_[i]->getValue() == value && (!movedOnly || cards_[i]->isMoved())) {
                return i;
            }
        }
        return cards_.size();
    };
    auto dropCopyOf = [this](std::uint8_t value) {
        if (movingCard_ != nullptr && movingCard_->getValue() == value) {
            discardMovingCard();
        }
    };
    if (count == 1) {
        // The card the player just dragged out is the one the server took, even when another card of the same value
        // lies earlier in the list.
        std::size_t at = firstOf(cards[0], true);
        if (at < cards_.size()) {
            dropCopyOf(cards[0]);
        } else {
            // No card of this value is marked as dragged, so the first one in the list goes.
            at = firstOf(cards[0], false);
        }
        if (at < cards_.size()) {
            removeCard(at);
        }
    } else {
        for (int k = 0; k < count; ++k) {
            if (!IsRealCard(cards[k])) {
                continue;
            }
            const std::size_t at = firstOf(cards[k], false);
            if (at < cards_.size()) {
                dropCopyOf(cards[k]);
                removeCard(at);
            }
        }
    }
    scheduleOnce([this](float dt) { resetHandCardPos(dt); }, kCloseGapSeconds, kCloseGapKey);
}

// ---- Dragging ------------------------------------------------------------------------------------------------------

bool HandCardPanel::isTheMovingCard(const PokerCard* card) const
{
    return movingCard_ != nullptr && card != nullptr && movingCard_->getRow() == card->getRow() &&
           movingCard_->getColumn() == card->getColumn() && movingCard_->getValue() == card->getValue();
}

// Only one drag runs at a time: while a copy exists, touches on other cards are ignored.
bool HandCardPanel::acceptsTouch(const PokerCard* card) const
{
    return card != nullptr && (movingCard_ == nullptr || isTheMovingCard(card));
}

void HandCardPanel::resetMovePokerCard(std::uint8_t value)
{
    if (movingCard_ != nullptr && movingCard_->getValue() == value) {
        discardMovingCard();
    }
}

void HandCardPanel::onTouchBegin(PokerCard* card, engine::Touch* touch, engine::Event* event)
{
    (void)touch;
    (void)event;
    if (!acceptsTouch(card)) {
        return;
    }
    // A copy left by a drag that never ended (its touch was lost) is replaced, not piled up.
    discardMovingCard();
    engine::Ptr<PokerCard> copy = PokerCard::create(card->getValue(), CARD_IMG_MEDIUM);
    if (!copy) {
        return;
    }
    copy->setName(kMovingName);
    copy->setRow(card->getRow());
    copy->setColumn(card->getColumn());
    copy->setPosition(card->getPosition());
    addChild(copy, kMovingZOrder);
    movingCard_ = copy.get();
}

void HandCardPanel::onTouchMoved(PokerCard* card, engine::Touch* touch, engine::Event* event)
{
    (void)event;
    if (!acceptsTouch(card) || movingCard_ == nullptr || touch == nullptr) {
        return;
    }
    // The original is hidden, not removed, so a cancelled drag can restore it. The moved mark lets
    // doDeleteHandCard() find this very card among equals.
    card->setOpacity(0);
    card->setMoved(true);
    movingCard_->setPosition(convertToNodeSpace(touch->getLocation()));
}

void HandCardPanel::onTouchEnded(PokerCard* card, engine::Touch* touch, engine::Event* event)
{
    (void)event;
    if (!acceptsTouch(card) || touch == nullptr) {
        return;
    }
    resetMovePokerCard(card->getValue());
    // The play line is compared with the touch's own location, not with panel coordinates. Without
    // permission to play, a drop above the line counts as a rearrangement, judged by x alone.
    if (canOutCard_ && touch->getLocation().y > playLine_) {
        // Played: the card stays invisible and marked until the server's confirmation removes it.
        if (table_ != nullptr) {
            table_->doMoveOutCard(card, touch);
        }
        return;
    }
    card->setOpacity(255);
    card->setMoved(false);
    if (rearrange(card, convertToNodeSpace(touch->getLocation()))) {
        resetHandCardPos();
    }
}

void HandCardPanel::onTouchCancelled(PokerCard* card, engine::Touch* touch, engine::Event* event)
{
    (void)touch;
    (void)event;
    if (!acceptsTouch(card)) {
        return;
    }
    resetMovePokerCard(card->getValue());
    card->setOpacity(255);
    card->setMoved(false);
}

// Counts the cards within half a column of p.x and records the column and position of the bottom
// one in targetColumn_ and targetPoint_. If no bottom card is near, targetColumn_ stays kNoColumn.
int HandCardPanel::getEndColumnCardCount(const engine::Vec2& p)
{
    targetColumn_ = kNoColumn;
    int count = 0;
    for (PokerCard* card : cards_) {
        if (std::fabs(card->getPositionX() - p.x) < kHalfColumn) {
            ++count;
            // The exact comparison works because row 0 is placed at kBottomY plus zero steps.
            if (card->getPositionY() == kBottomY) {
                targetColumn_ = static_cast<std::uint8_t>(card->getColumn());
                targetPoint_ = card->getPosition();
            }
        }
    }
    return count;
}

// Moves the card to the column under p, or to a new column when p lies outside the block. Returns
// true if the layout changed, and the caller must then run resetHandCardPos().
bool HandCardPanel::rearrange(PokerCard* card, const engine::Vec2& p)
{
    const int count = getEndColumnCardCount(p);
    const int n = columnCount_;
    if (count == kMaxRows - 1 || (targetColumn_ != kNoColumn && targetColumn_ == card->getColumn())) {
        return false; // a full column, or the card's own
    }
    const float left = blockLeft();
    const float right = blockRight();
    if (p.x > right) {
        if (n >= kMaxDragColumns) {
            return false;
        }
        // With five columns, 0 to 4, the card becomes column 5 and the count 6. If it was alone in
        // its old column, closing the gaps brings the count back to five.
        columnCount_ = static_cast<std::uint8_t>(n + 1);
        card->setRow(0);
        card->setColumn(n);
        card->setLocalZOrder(kBottomZOrder);
        card->setPosition(right + kHalfColumn, kBottomY);
        return true;
    }
    if (p.x < left) {
        if (n >= kMaxDragColumns) {
            return false;
        }
        columnCount_ = static_cast<std::uint8_t>(n + 1);
        // Every card moves one column right, the dragged one too, which then takes the freed
        // column 0.
        for (PokerCard* other : cards_) {
            other->setColumn(other->getColumn() + 1);
        }
        card->setRow(0);
        card->setColumn(0);
        card->setLocalZOrder(kBottomZOrder);
        card->setPosition(left - kHalfColumn, kBottomY);
        return true;
    }
    if (targetColumn_ == kNoColumn || (count != 1 && count != 2)) {
        return false; // an empty place inside the block, or a column of four
    }
    card->setColumn(targetColumn_);
    // Rows count from 0, so the number of cards already there is the next free row: two cards give
    // row 2.
    card->setRow(count);
    card->setLocalZOrder(kBottomZOrder - count);
    card->setPosition(targetPoint_.x, kBottomY + kStep);
    return true;
}

// ---- Closing gaps --------------------------------------------------------------------------------------------------

bool HandCardPanel::findTheDownCard(const PokerCard* card) const
{
    for (const PokerCard* other : cards_) {
        if (other != card && other->getColumn() == card->getColumn() && other->getRow() == card->getRow() - 1) {
            return true;
        }
    }
    return false;
}

// Lowers cards that have nothing directly beneath them, one row per pass. Two passes are needed
// when a lone card sits in row 2, or when the row 2 card is visited before the row 1 card that is
// about to drop.
void HandCardPanel::resetCardRow()
{
    for (int pass = 0; pass < 2; ++pass) {
        for (PokerCard* card : cards_) {
            if (card->getLocalZOrder() != kBottomZOrder && !findTheDownCard(card)) {
                card->setRow(card->getRow() - 1);
                card->setLocalZOrder(card->getLocalZOrder() + 1);
            }
        }
    }
}

// Returns the lowest column without a card, or -1 when all are used.
int HandCardPanel::getNullColumn() const
{
    for (int c = 0; c < columnCount_; ++c) {
        const bool used =
            std::any_of(cards_.begin(), cards_.end(), [c](const PokerCard* card) { return card->getColumn() == c; });
        if (!used) {
            return c;
        }
    }
    return -1;
}

void HandCardPanel::resetCardColumn()
{
    // The limit is saved first because columnCount_ shrinks inside the loop. With cards in columns
    // 0, 1 and 3 of four, column 2 is closed, 3 becomes 2 and the count 3; the next round finds no
    // gap and stops.
    const int rounds = columnCount_;
    for (int k = 0; k < rounds; ++k) {
        const int empty = getNullColumn();
        if (empty < 0) {
            return;
        }
        columnCount_ = static_cast<std::uint8_t>(columnCount_ - 1);
        for (PokerCard* card : cards_) {
            if (card->getColumn() > empty) {
                card->setColumn(card->getColumn() - 1);
            }
        }
    }
}

void HandCardPanel::adjustHandCardPos()
{
    const int x0 = columnX0(columnCount_, getContentSize().width);
    for (PokerCard* card : cards_) {
        card->setPosition(static_cast<float>(x0) + kStep * static_cast<float>(card->getColumn()),
                          kBottomY + kStep * static_cast<float>(card->getRow()));
    }
}

// Runs from the timer after a deletion and directly after a drop. Positions come last, since they
// depend on the final rows, columns and column count.
void HandCardPanel::resetHandCardPos(float dt)
{
    (void)dt;
    resetCardRow();
    resetCardColumn();
    adjustHandCardPos();
}

} // namespace Quillmar
