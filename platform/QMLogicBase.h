#pragma once
// QMLogicBase: the base of the logic objects that screens own (the platform request objects, the room-entry and
// desk logic, the games' table logic). A logic object is inert until start() registers it with its session and is
// silent again after stop().
//
// Thread safety: UI thread only.

namespace QM {

class QMLogicBase
{
public:
    virtual void start() {}
    virtual void stop() {}
    virtual ~QMLogicBase() = default;

protected:
    QMLogicBase() = default;
    QMLogicBase(const QMLogicBase&) = delete;
    QMLogicBase& operator=(const QMLogicBase&) = delete;
};

} // namespace QM
