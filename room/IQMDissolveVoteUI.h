#pragma once
// IQMDissolveVoteUI: the screens of the dissolve vote, as the table logic (QMGameLogicBase) drives them: the
// confirmation prompt and the vote dialog (DisRoomLayer, named "DisRoomLayerName" in the running scene, so at most
// one is found and reused). The logic decides what to show and when; this seam keeps widget code out of the logic
// library, so the logic runs headless (tests, bots) with a recording stand-in or none at all.
//
// velmora_room_ui implements it on the running scene (QMDissolveVoteUI) and installs it as the shared one when a
// table screen (QMGameUIBase) is made.
//
// Callables: they are kept by the prompt or the dialog and run on the UI thread from its buttons or countdown. The
// logic guards what they capture, so one that runs after the logic has gone does nothing.
//
// Thread safety: UI thread only.

#include "room/DisRoomData.h"

#include <functional>
#include <string>

namespace QM {

class IQMDissolveVoteUI
{
public:
    using Callable = std::function<void()>;

    virtual ~IQMDissolveVoteUI() = default;

    // A prompt with two buttons and `text` (UTF-8); `onConfirm` runs when the player confirms; cancelling does
    // nothing.
    virtual void showConfirmPrompt(const std::string& text, Callable onConfirm) = 0;

    // Whether the vote dialog is open in the running scene.
    virtual bool hasVoteDialog() = 0;
    // Makes a vote dialog, names it "DisRoomLayerName" and adds it to the running scene. False when there is no
    // running scene.
    virtual bool createVoteDialog() = 0;
    // The calls below act on the open vote dialog and do nothing when there is none.
    // The request text (UTF-8 or GBK; the dialog converts).
    virtual void setVoteText(const std::string& text) = 0;
    // true: the asker's own dialog (no buttons); false: the agree and refuse buttons are shown.
    virtual void setVoteSelf(bool self) = 0;
    // The agree callable (also run when the countdown runs out) and the refuse callable; empty ones do nothing.
    virtual void setVoteCallbacks(Callable onConfirm, Callable onCancel) = 0;
    // Fills one row; a row number the dialog does not have is ignored.
    virtual void updateVoteRow(const DisRoomData& row) = 0;
    // Removes the dialog from its scene.
    virtual void closeVoteDialog() = 0;

    // The vote screens every table logic uses unless it was given its own (null: none; the prompts are then not
    // shown and the logic only logs). The object must stay valid until it is replaced.
    static IQMDissolveVoteUI* shared();
    static void setShared(IQMDissolveVoteUI* ui);
};

} // namespace QM
