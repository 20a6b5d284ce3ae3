#pragma once
// GameTableUICallback: everything the card game's table logic (GameTableLogic) asks of the table it drives. The table
// screen implements it to draw and animate; a bot implements it to follow the game without a window; tests record
// it. The logic calls nothing else on its owner, so the whole table runs headless.
//
// Slot order: the operations below are declared in the order of the table's callback slots, starting with
// onGameDisconnect (slot 0, inherited from QM::IQMGameLogicBase). A new operation is only ever added at the end.
//
// Seats: "view" arguments are view seats (0 = the local player at the bottom, the others in seat order), "logic"
// arguments the server's seats. A seat byte the server sent that is no seat (4 or more) reaches a view argument as
// 255: every seat operation ignores view seats above 3.
//
// Cards: one byte each (0x01..0x0A small, 0x11..0x1A big; in display lists 0x00 is face down and 0xFF an empty slot).
//
// Lifetimes: every pointer and array reference handed to an operation is valid during the call only; copy what is
// needed later (the round result is shown seconds after onShowGameRoundEndCallback returns).
//
// Re-entrancy: an operation may call back into the logic (the screen's reset calls resetTableLogicData, a redraw
// request calls doUpdateUserOutCard), but must not destroy the logic from inside a call.
//
// Thread safety: UI thread only, like the logic.

#include "games/quillmar/CardDefine.h"
#include "games/quillmar/GameMessage.h"
#include "games/quillmar/ResultRecords.h"
#include "room/IQMGameLogicBase.h"

#include <cstdint>
#include <string>

namespace Quillmar {

// Rows of three card bytes in which the chi lists reach the screen (rows past the count are 0xFF).
using ChiListRows = std::uint8_t[kChiListRows][3];
// One seat's hand in columns (HandCardData::bCardData).
using HandColumns = std::uint8_t[kHandColumns][kColumnRows];
// A seat's exposed groups in their table display form, at most five drawn (slots past the count are 0xFF).
using ShowGroups = std::uint8_t[kRoundEndGroups][kMaxGroupCards];
using ShowGroupTypes = tagOperateTypeEnum[kRoundEndGroups];

class GameTableUICallback : public QM::IQMGameLogicBase
{
public:
    // 0. onGameDisconnect() — inherited; the table logic reports a lost room connection with slot 3 instead.

    // 1. Clear the table's own round data and the logic's (the implementation calls resetTableLogicData(false)).
    virtual void resetTableData() = 0;
    // 2. Clear the table; with full also the seats and the room information.
    virtual void resetTableUI(bool full) = 0;
    // 3. The room connection was lost.
    virtual void onDisconnectCallback() = 0;
    // 4. The private room was dissolved.
    virtual void onDismissRoomCallback() = 0;
    // 5. Leave the table. code: 0 back to the lobby, 1 ask first (a game is running), 2 the player lost the seat.
    virtual void onLeaveTableCallback(std::uint8_t code) = 0;
    // 6. A user sits (show head, name, score).
    virtual void onUserSitCallback(std::uint8_t logicSeat, std::uint8_t viewSeat) = 0;
    // 7. A user leaves the seat; hasPlayed: a round has been played at this table (the seat then keeps its user).
    virtual void onUserStandUpCallback(std::uint8_t logicSeat, std::uint8_t viewSeat, bool hasPlayed) = 0;
    // 8. The room started the game.
    virtual void onGameStartCallback() = 0;
    // 9. Refresh every seat's score text from the room's user records.
    virtual void onSetUserScoreCallback() = 0;
    // 10. Show a seat's running hu count of the round ("%lld胡").
    virtual void onSetRoundScoreCallbak(std::uint8_t viewSeat, std::int64_t total) = 0;
    // 11. Show the private room's number.
    virtual void onSetRoomIDCallback(int roomId) = 0;
    // 12. Show the scoring rule: the private room's game type bits AND 0xF0 (0 = "中庄X2", else "连中").
    virtual void onSetGameTypeCallback(int gameTypeBits) = 0;
    // 13. Show the hu rule: the game type bits AND 0x0F (0 = "非强制胡牌", else "强制胡牌").
    virtual void onSetHuPaiTypeCallback(int huPaiTypeBits) = 0;
    // 14. Show the private room's round, current / total.
    virtual void onSetGameRoundCallback(int current, int total) = 0;
    // 15-20. Show or hide the ready, invite, quit, dissolve, he-pai and bao-jing buttons.
    virtual void onShowReadyBtnCallback(bool show) = 0;
    virtual void onShowInviteBtnCallback(bool show) = 0;
    virtual void onShowQuitBtnCallback(bool show) = 0;
    virtual void onShowDismissBtnCallback(bool show) = 0;
    virtual void onShowHePaiBtnCallback(bool show) = 0;
    virtual void onShowBaoJingBtnCallback(bool show) = 0;
    // 21. A seat's ready mark.
    virtual void onShowReadyIconCallback(std::uint8_t viewSeat, bool show) = 0;
    // 22. A user's connection dropped.
    virtual void onShowUserCutIconCallback(std::uint8_t logicSeat, std::uint8_t viewSeat) = 0;
    // 23. The banker mark and the consecutive-banker count.
    virtual void onSetBankerCallback(std::uint8_t viewSeat, std::uint8_t bankerCount) = 0;
    // 24. The room-owner mark (the screen finds the owner's seat itself).
    virtual void onSetRoomOwnerCallback(std::uint8_t viewSeat) = 0;
    // 25. The fan-pai mark of a seat that accepted the fan-pai question.
    virtual void onShowFanPaiUserCallback(std::uint8_t viewSeat) = 0;
    // 26. Ask the local player the fan-pai question (the answer goes to sendHeFanPaiMsg(3 or 4)).
    virtual void onShowFanPaiDialogCallback(std::uint8_t viewSeat) = 0;
    // 27. The wall counter.
    virtual void onSetBackCardCountCallback(std::uint8_t count, bool show) = 0;
    // 28. Start the deal animation with the local player's hand list; when it ends, call onSendCardAniOver().
    virtual void onDealSendCardCallback(const std::uint8_t (&handList)[kMaxHandCards]) = 0;
    // 29. Show the current card in front of a seat without animation: turned true = a card turned up or shown,
    //     false = a played card.
    virtual void onShowGetOrOutCardCallback(std::uint8_t viewSeat, std::uint8_t card, bool turned) = 0;
    // 30. The banker shows a card.
    virtual void onNTShowCardCallback(std::uint8_t viewSeat, std::uint8_t card) = 0;
    // 31. The shown card goes into a hand.
    virtual void onNTShowCardOverCallback(std::uint8_t viewSeat, std::uint8_t card) = 0;
    // 32. Redraw the local hand from its columns.
    virtual void onShowHandCardCallback(const HandColumns& columns) = 0;
    // 33. These cards left the local hand (count bytes at cards).
    virtual void doDeleteSelfHandCardCallback(const std::uint8_t* cards, std::uint8_t count) = 0;
    // 34. Score changes, all indexed by logic seat: the view seat of each, the deltas and the new running totals.
    virtual void onShowSystemRltScoreCallback(const std::uint8_t (&viewSeats)[kSeatCount],
                                              const std::int64_t (&deltas)[kSeatCount],
                                              const std::int64_t (&totals)[kSeatCount]) = 0;
    // 35. The local player may (true) or may not play a card from the hand now.
    virtual void onSetSelfCanOutCardCallback(bool canOut) = 0;
    // 36. The turn arrow of a seat.
    virtual void onShowUserArrowCallback(std::uint8_t viewSeat, bool show) = 0;
    // 37. A seat played a card.
    virtual void onUserOutCardRltCallback(std::uint8_t viewSeat, std::uint8_t card) = 0;
    // 38. A card turned up from the wall; faceUp false = shown face down.
    virtual void onShowSendOneCardCallback(std::uint8_t viewSeat, std::uint8_t card, bool faceUp) = 0;
    // 39. The chi, peng and hu buttons (all false hides the operation bar; pass shows with any of them).
    virtual void onShowOperateBtnCallback(bool chi, bool peng, bool hu) = 0;
    // 40. A card flies into a seat's discard row; when it lands, call doUpdateUserOutCard(logicSeat, viewSeat).
    virtual void onShowOutCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat, std::uint8_t card) = 0;
    // 41. Draw a seat's whole discard row (count bytes at cards; 0 = an empty row).
    virtual void onDrawOutCardListCallback(std::uint8_t viewSeat, const std::uint8_t* cards, std::uint8_t count) = 0;
    // 42. count new exposed groups (4 display bytes each) fly out; when they land, call
    //     doUpdateUserShowCard(logicSeat, viewSeat).
    virtual void onShowShowCardActionCallback(std::uint8_t logicSeat, std::uint8_t viewSeat,
                                              const std::uint8_t (*groups)[kMaxGroupCards], std::uint8_t count) = 0;
    // 43. Draw a seat's exposed groups (at most five; a seat's further groups are not drawn).
    virtual void onDrawShowCardListCallback(std::uint8_t viewSeat, const ShowGroups& groups, std::uint8_t count,
                                            const ShowGroupTypes& types) = 0;
    // 44. The bao-jing animation of a seat.
    virtual void onShowBaoJingAnimateCallback(std::uint8_t viewSeat, bool show) = 0;
    // 45. An operation's animation over a seat.
    virtual void onShowOperateAnimateCallback(std::uint8_t viewSeat, tagOperateTypeEnum type) = 0;
    // 46. A seat's expression picture (numbers from 100 on; a text chat carries 0).
    virtual void onShowUserExpressActionCallback(std::uint8_t viewSeat, int expression) = 0;
    // 47. Close the chi choice lists.
    virtual void onHideAllWantEatCardListCallback() = 0;
    // 48-50. The chi options and the first- and second-level bi options, count rows of three cards; a choice goes
    //        to doSelectWantEatCardListEvent(level 1, 2 or 3, row index).
    virtual void onShowWantEatCardListCallbcak(std::uint8_t count, const ChiListRows& rows) = 0;
    virtual void onShowCompareCardList1Callback(std::uint8_t count, const ChiListRows& rows) = 0;
    virtual void onShowCompareCardList2Callback(std::uint8_t count, const ChiListRows& rows) = 0;
    // 51. The round result (mySeat: the local player's logic seat).
    virtual void onShowGameRoundEndCallback(std::uint8_t mySeat, const CRoundEndData* data) = 0;
    // 52. Stop and remove the deal animation.
    virtual void onClearSendCardActionCallback() = 0;
    // 53. Remove the cards lying in front of a seat (a turned-up, shown or played card).
    virtual void onClearUserDiscardCardCallback(std::uint8_t viewSeat) = 0;
    // 54. A chat bubble; text is UTF-8.
    virtual void onChatCallback(std::uint8_t viewSeat, const std::string& text) = 0;
    // 55. Play a received voice record. Its identifier always ends with a NUL inside szVoiceID; treat it as a name
    //     only (it is another player's text).
    virtual void onVoiceChatCallback(const CMD_GameVoice* record) = 0;

protected:
    GameTableUICallback() = default;
    GameTableUICallback(const GameTableUICallback&) = default;
    GameTableUICallback& operator=(const GameTableUICallback&) = default;
    ~GameTableUICallback() = default;
};

} // namespace Quillmar
