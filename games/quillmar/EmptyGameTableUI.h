#pragma once
// EmptyGameTableUI: a GameTableUICallback whose every operation does nothing, except that resetTableData resets the
// table logic's round data as the contract asks. A headless table (a bot, a benchmark, a fuzz target) derives from it
// and overrides only what it needs; a bot typically overrides onSetSelfCanOutCardCallback, onShowOperateBtnCallback,
// onShowWantEatCardListCallbcak and its two bi levels, onShowFanPaiDialogCallback, onShowBaoJingBtnCallback and
// onDealSendCardCallback (to call onSendCardAniOver), and answers through the logic's moves.
//
// Thread safety: UI thread only. Lifetime: attach() the logic it drives; the logic must outlive the calls.

#include "games/quillmar/GameTableLogic.h"
#include "games/quillmar/GameTableUICallback.h"

#include <cstdint>
#include <string>

namespace Quillmar {

class EmptyGameTableUI : public GameTableUICallback
{
public:
    // The logic whose round data resetTableData clears (null: none).
    void attach(GameTableLogic* logic) { logic_ = logic; }
    GameTableLogic* logic() const { return logic_; }

    void resetTableData() override
    {
        if (logic_ != nullptr) {
            logic_->resetTableLogicData(false);
        }
    }
    void resetTableUI(bool) override {}
    void onDisconnectCallback() override {}
    void onDismissRoomCallback() override {}
    void onLeaveTableCallback(std::uint8_t) override {}
    void onUserSitCallback(std::uint8_t, std::uint8_t) override {}
    void onUserStandUpCallback(std::uint8_t, std::uint8_t, bool) override {}
    void onGameStartCallback() override {}
    void onSetUserScoreCallback() override {}
    void onSetRoundScoreCallbak(std::uint8_t, std::int64_t) override {}
    void onSetRoomIDCallback(int) override {}
    void onSetGameTypeCallback(int) override {}
    void onSetHuPaiTypeCallback(int) override {}
    void onSetGameRoundCallback(int, int) override {}
    void onShowReadyBtnCallback(bool) override {}
    void onShowInviteBtnCallback(bool) override {}
    void onShowQuitBtnCallback(bool) override {}
    void onShowDismissBtnCallback(bool) override {}
    void onShowHePaiBtnCallback(bool) override {}
    void onShowBaoJingBtnCallback(bool) override {}
    void onShowReadyIconCallback(std::uint8_t, bool) override {}
    void onShowUserCutIconCallback(std::uint8_t, std::uint8_t) override {}
    void onSetBankerCallback(std::uint8_t, std::uint8_t) override {}
    void onSetRoomOwnerCallback(std::uint8_t) override {}
    void onShowFanPaiUserCallback(std::uint8_t) override {}
    void onShowFanPaiDialogCallback(std::uint8_t) override {}
    void onSetBackCardCountCallback(std::uint8_t, bool) override {}
    void onDealSendCardCallback(const std::uint8_t (&)[kMaxHandCards]) override {}
    void onShowGetOrOutCardCallback(std::uint8_t, std::uint8_t, bool) override {}
    void onNTShowCardCallback(std::uint8_t, std::uint8_t) override {}
    void onNTShowCardOverCallback(std::uint8_t, std::uint8_t) override {}
    void onShowHandCardCallback(const HandColumns&) override {}
    void doDeleteSelfHandCardCallback(const std::uint8_t*, std::uint8_t) override {}
    void onShowSystemRltScoreCallback(const std::uint8_t (&)[kSeatCount], const std::int64_t (&)[kSeatCount],
                                      const std::int64_t (&)[kSeatCount]) override
    {}
    void onSetSelfCanOutCardCallback(bool) override {}
    void onShowUserArrowCallback(std::uint8_t, bool) override {}
    void onUserOutCardRltCallback(std::uint8_t, std::uint8_t) override {}
    void onShowSendOneCardCallback(std::uint8_t, std::uint8_t, bool) override {}
    void onShowOperateBtnCallback(bool, bool, bool) override {}
    void onShowOutCardActionCallback(std::uint8_t, std::uint8_t, std::uint8_t) override {}
    void onDrawOutCardListCallback(std::uint8_t, const std::uint8_t*, std::uint8_t) override {}
    void onShowShowCardActionCallback(std::uint8_t, std::uint8_t, const std::uint8_t (*)[kMaxGroupCards],
                                      std::uint8_t) override
    {}
    void onDrawShowCardListCallback(std::uint8_t, const ShowGroups&, std::uint8_t, const ShowGroupTypes&) override {}
    void onShowBaoJingAnimateCallback(std::uint8_t, bool) override {}
    void onShowOperateAnimateCallback(std::uint8_t, tagOperateTypeEnum) override {}
    void onShowUserExpressActionCallback(std::uint8_t, int) override {}
    void onHideAllWantEatCardListCallback() override {}
    void onShowWantEatCardListCallbcak(std::uint8_t, const ChiListRows&) override {}
    void onShowCompareCardList1Callback(std::uint8_t, const ChiListRows&) override {}
    void onShowCompareCardList2Callback(std::uint8_t, const ChiListRows&) override {}
    void onShowGameRoundEndCallback(std::uint8_t, const CRoundEndData*) override {}
    void onClearSendCardActionCallback() override {}
    void onClearUserDiscardCardCallback(std::uint8_t) override {}
    void onChatCallback(std::uint8_t, const std::string&) override {}
    void onVoiceChatCallback(const CMD_GameVoice*) override {}

protected:
    EmptyGameTableUI() = default;
    ~EmptyGameTableUI() = default;

private:
    GameTableLogic* logic_ = nullptr;
};

} // namespace Quillmar
