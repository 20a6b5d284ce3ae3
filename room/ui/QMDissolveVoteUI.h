#pragma once
// QMDissolveVoteUI: the dissolve vote's screens on the running scene — the confirmation prompt (GamePromptLayer with
// two buttons) and the vote dialog (DisRoomLayer, a direct child of the running scene named "DisRoomLayerName").
// The table screen base (QMGameUIBase) installs the process-wide one as IQMDissolveVoteUI::shared().
//
// During a scene transition the screens belong to the scene that is coming in.
//
// Thread safety: UI thread only. Lifetime: shared() lives for the whole process.

#include "room/IQMDissolveVoteUI.h"

namespace engine {
class Scene;
}

namespace QM {

class DisRoomLayer;

class QMDissolveVoteUI final : public IQMDissolveVoteUI
{
public:
    static QMDissolveVoteUI& shared();

    void showConfirmPrompt(const std::string& text, Callable onConfirm) override;
    bool hasVoteDialog() override { return voteDialog() != nullptr; }
    bool createVoteDialog() override;
    void setVoteText(const std::string& text) override;
    void setVoteSelf(bool self) override;
    void setVoteCallbacks(Callable onConfirm, Callable onCancel) override;
    void updateVoteRow(const DisRoomData& row) override;
    void closeVoteDialog() override;

    // The open vote dialog of the running scene, or null.
    static DisRoomLayer* voteDialog();

private:
    static engine::Scene* scene();
};

} // namespace QM
