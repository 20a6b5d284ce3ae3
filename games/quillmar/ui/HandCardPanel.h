#pragma once
// HandCardPanel: the local player's hand, in columns as the table logic arranges it. The player drags a card above
// the play line to play it, or drops it elsewhere to rearrange the columns.
//
// Geometry (panel space, 750 × 260): columns 75 apart, rows 75 apart; row r at y = 53 + 75·r with z-order 2 − r (the
// bottom row drawn over the rows above it). A hand of n columns is centred: its block runs from (W − 75·n) / 2 to
// (W + 75·n) / 2 and column c sits at x0 + 75·c, x0 = 37 + (W − 75·n) / 2 truncated. A card belongs to a column at x
// when its own x lies strictly within 37 of it. The logic sends at most 15 columns of 4; a drag adds a column only
// while there are fewer than 10.
//
// Dealing: sendHandCard places the dealt cards at getNextSendPos(0, 1, ...) (10 to a row); they are not touchable.
// pushHandCard lays the whole hand out again from the logic's columns; those cards are touchable.
//
// Dragging (one at a time, marked by the moving copy that follows the finger):
//   began   a copy of the card at its place, z-order 26 (a touch on another card meanwhile is ignored)
//   moved   the card goes transparent and is marked moved; the copy follows the touch
//   ended   the copy goes; released above the play line while the table allows a play: the table's
//           doMoveOutCard (the card stays invisible until the server's confirmation removes it); otherwise a
//           rearrangement by the drop rules (see the implementation), then gaps are closed at once
//   cancelled (not a player's release) the copy goes and the card is back in its place
//
// Removing cards (doDeleteHandCard): one card removes the card just dragged out when there is one of that value,
// else the first of that value; a longer list removes the first card of each value. The gaps close 0.1 s later.
//
// The panel draws nothing itself (a plain layer: a colour layer's zero opacity would hide the cards, since opacity
// cascades to the children).
//
// Thread safety: UI thread only. Lifetime: a child of the table screen, which outlives it.

#include "engine/Layer.h"

#include "games/quillmar/CardDefine.h"

#include <cstdint>
#include <vector>

namespace engine {
class Touch;
class Event;
} // namespace engine

namespace Quillmar {

class GameTableUI;
class PokerCard;

// What the panel asks of its table: the table screen, or a test.
class IHandCardTable
{
public:
    // The player released `card` above the play line while a play is allowed.
    virtual void doMoveOutCard(PokerCard* card, engine::Touch* touch) = 0;

protected:
    ~IHandCardTable() = default;
};

class HandCardPanel : public engine::Layer
{
public:
    static constexpr float kWidth = 750.0f;
    static constexpr float kHeight = 260.0f;
    static constexpr float kStep = 75.0f;       // between columns and between rows
    static constexpr float kBottomY = 53.0f;    // y of row 0
    static constexpr float kHalfColumn = 37.0f; // a card belongs to a column strictly within this of it
    static constexpr int kMaxDragColumns = 10;  // a drag adds columns only while there are fewer
    static constexpr int kMovingZOrder = 26;
    static constexpr std::uint8_t kNoColumn = 255;
    static constexpr float kCloseGapSeconds = 0.1f;
    static constexpr const char* kName = "HandCardPanel";
    // Hand cards are named so that a player's script can find them.
    static constexpr const char* kCardName = "HandCard";
    static constexpr const char* kMovingName = "HandCardMoving";

    // table: not owned (the screen that holds the panel). playLine: the y above which a released card is played.
    static engine::Ptr<HandCardPanel> create(IHandCardTable* table, float playLine);

    using engine::Layer::init;
    bool init(IHandCardTable* table, float playLine);

    void resetHandCardUI();
    void resetHandCardData();
    // The deal position of the i-th dealt card.
    static engine::Vec2 getNextSendPos(int index);
    void sendHandCard(std::uint8_t card);
    void pushHandCard(const std::uint8_t (&columns)[kHandColumns][kColumnRows]);
    void doDeleteHandCard(const std::uint8_t* cards, int count);

    void onTouchBegin(PokerCard* card, engine::Touch* touch, engine::Event* event);
    void onTouchMoved(PokerCard* card, engine::Touch* touch, engine::Event* event);
    void onTouchEnded(PokerCard* card, engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(PokerCard* card, engine::Touch* touch, engine::Event* event);

    // Closes gaps: cards drop into empty rows below them, empty columns go, then every card is laid out again.
    void resetHandCardPos(float dt = 0);

    // The x of column 0 for a hand of `columns` columns on a panel of `width`.
    static int columnX0(int columns, float width = kWidth);

    // State, for the table screen and the tests.
    void setCanOutCard(bool can) { canOutCard_ = can; }
    bool getCanOutCard() const { return canOutCard_; }
    float getPlayLine() const { return playLine_; }
    std::uint8_t getColumnCount() const { return columnCount_; }
    std::uint8_t getSendCount() const { return sendCount_; }
    const std::vector<PokerCard*>& getCards() const { return cards_; }
    PokerCard* getMovingCard() const { return movingCard_; }
    std::uint8_t getTargetColumn() const { return targetColumn_; }

private:
    bool isTheMovingCard(const PokerCard* card) const;
    // Accepts a touch on `card`: no drag in progress, or the drag of this very card.
    bool acceptsTouch(const PokerCard* card) const;
    void resetMovePokerCard(std::uint8_t value);
    void discardMovingCard();
    void removeCard(std::size_t index);
    // Drop test at p (panel space): how many cards lie in the column under p; sets the target column and point.
    int getEndColumnCardCount(const engine::Vec2& p);
    // The rearrangement of a released card; true when the card moved.
    bool rearrange(PokerCard* card, const engine::Vec2& p);
    void resetCardRow();
    void resetCardColumn();
    bool findTheDownCard(const PokerCard* card) const;
    int getNullColumn() const;
    void adjustHandCardPos();
    float blockLeft() const;
    float blockRight() const;

    float playLine_ = 0;
    std::uint8_t sendCount_ = 0;
    std::vector<PokerCard*> cards_; // children of the panel, in creation order
    bool canOutCard_ = false;
    std::uint8_t columnCount_ = 0;
    std::uint8_t targetColumn_ = kNoColumn;
    engine::Vec2 targetPoint_;
    PokerCard* movingCard_ = nullptr; // a child of the panel while a drag is in progress
    IHandCardTable* table_ = nullptr;
};

} // namespace Quillmar
