#pragma once
// PokerCard: one card picture in one of three sizes, a frame of the card atlas ("Quillmar/PinCard.plist", loaded by
// the table screen). Every card on the table, in the hand, in the chi lists and on the result screens is one.
//
// Frame names: "min0x%02X.png" (small), "mid0x%02X.png" (medium), "max0x%02X.png" (large), the card byte in two
// upper-case hex digits; a byte that is no real card is printed as 00, the card's back.
//
// Touches: every card has a one-by-one listener that swallows what it claims, but only a touchable card (one laid
// out by the hand panel's pushHandCard) claims a touch, and only inside its content rectangle. A claimed touch goes
// to the parent hand panel (HandCardPanel) with the card as its touch target: began, moved, ended, and cancelled
// (a cancelled drag puts the card back where it was).
//
// Thread safety: UI thread only.

#include "engine/EventListener.h"
#include "engine/Sprite.h"

#include <cstdint>
#include <string>

namespace Quillmar {

// Card sizes.
enum tagCardImgTypeEnum : std::int32_t
{
    CARD_IMG_SMALL = 1,  // discard rows, group rows, results
    CARD_IMG_MEDIUM = 2, // hand, deal, flying groups, chi lists
    CARD_IMG_LARGE = 3   // the current card
};

class PokerCard : public engine::Sprite
{
public:
    // None when the size is not 1-3 or the atlas has no such frame.
    static engine::Ptr<PokerCard> create(std::uint8_t value, int size);
    // The frame name of a card; empty for a size other than 1-3.
    static std::string getTextureFileName(std::uint8_t value, int size);

    using engine::Sprite::init;
    bool initWithParam(std::uint8_t value, int size);
    // Clears row, column, moved and touchable.
    void initPokerData();

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onTouchCancelled(engine::Touch* touch, engine::Event* event);

    std::int32_t getRow() const { return row_; }
    void setRow(std::int32_t row) { row_ = row; }
    std::int32_t getColumn() const { return column_; }
    void setColumn(std::int32_t column) { column_ = column; }
    bool isMoved() const { return moved_ != 0; }
    void setMoved(bool moved) { moved_ = moved ? 1 : 0; }
    bool isTouchable() const { return touchable_ != 0; }
    void setTouchable(bool touchable) { touchable_ = touchable ? 1 : 0; }
    std::uint8_t getValue() const { return value_; }
    std::int32_t getSize() const { return size_; }

private:
    std::int32_t row_ = 0;
    std::int32_t column_ = 0;
    std::uint8_t moved_ = 0;
    std::uint8_t touchable_ = 0;
    std::uint8_t value_ = 0;
    std::int32_t size_ = 0;
    PokerCard* touchTarget_ = nullptr; // the card that began the current touch (itself)
    engine::Ptr<engine::EventListenerTouchOneByOne> listener_;
};

} // namespace Quillmar
