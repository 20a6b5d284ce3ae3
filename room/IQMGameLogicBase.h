#pragma once
// IQMGameLogicBase: what the owner of a game's table logic (the table screen) hears from the logic base. The card
// game's screen callback interface extends it. UI thread only.

namespace QM {

class IQMGameLogicBase
{
public:
    // The room connection was lost (the logic has already closed it).
    virtual void onGameDisconnect() {}

protected:
    IQMGameLogicBase() = default;
    IQMGameLogicBase(const IQMGameLogicBase&) = default;
    IQMGameLogicBase& operator=(const IQMGameLogicBase&) = default;
    ~IQMGameLogicBase() = default;
};

} // namespace QM
