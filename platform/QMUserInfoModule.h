#pragma once
// The user table: the users of the current room, filled by the room session from the room server's messages and
// read by the room, desk and table screens.
//
// Each stored user is the table's own copy of the received record, kept in the order of adding. Pointers handed out
// stay valid until that user is removed or the table is cleared. Observers (IUserInfoChangedEvent) hear every
// addition, removal, replacement and clearing.
//
// Thread safety: UI thread only; no locks. Lifetime: a process-wide singleton, made on first use, never destroyed (in
// a client context, engine::ClientContext, the client's own, destroyed with it).

#include "platform/QMComRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QM {

class IUserInfoChangedEvent
{
public:
    enum COMMAND
    {
        ADD = 1,    // a user was added; `user` is the stored copy
        REMOVE = 2, // a user is about to be removed; `user` is the stored copy, valid during the call only
        UPDATE = 3, // a user's record was replaced; `user` is the stored copy
        CLEAR = 4   // the table was cleared; `user` is null
    };

    virtual ~IUserInfoChangedEvent() = default;
    virtual void onChanged(tagUserInfoStruct* user, COMMAND command) = 0;
};

class QMUserInfoModule
{
public:
    static QMUserInfoModule* getInstance();

    QMUserInfoModule(const QMUserInfoModule&) = delete;
    QMUserInfoModule& operator=(const QMUserInfoModule&) = delete;

    // Stores a copy at the end and notifies ADD. A null pointer, the user id -1 and an id already stored are
    // ignored (no event).
    void addUser(const tagUserInfoStruct* user);
    // Overwrites the stored user with the same id and notifies UPDATE; a new id is added (ADD).
    void updateUser(const tagUserInfoStruct* user);
    // Notifies REMOVE with the stored copy, then deletes it. False when the id is not stored.
    bool removeUser(std::int32_t userId);
    // Deletes every user, then notifies CLEAR with null.
    void clear();

    tagUserInfoStruct* findUser(std::int32_t userId) const;
    tagUserInfoStruct* getUser(std::int32_t userId) const { return findUser(userId); }
    // The first user at that desk and seat among findDeskUsers(deskNo), or null.
    tagUserInfoStruct* findUser(std::uint8_t deskNo, std::uint8_t deskStation) const;

    // `out` is cleared first, then filled in table order.
    // Users at the desk that neither watch (4) nor stand (1).
    void findDeskUsers(std::uint8_t deskNo, std::vector<tagUserInfoStruct*>& out) const;
    // Users at the desk in state 2, 3 or 21.
    void findGameUsers(std::uint8_t deskNo, std::vector<tagUserInfoStruct*>& out) const;
    // Users watching the desk (state 4).
    void findLooker(std::uint8_t deskNo, std::vector<tagUserInfoStruct*>& out) const;

    // callable(user, index) for every user in table order, index from 0.
    template <typename F>
    void transform(F&& callable) const
    {
        for (std::size_t i = 0; i < users_.size(); ++i) {
            callable(users_[i].get(), static_cast<int>(i));
        }
    }
    // callable(user, index) for every user at the desk; index is the user's place in the whole table.
    template <typename F>
    void transform(std::uint8_t deskNo, F&& callable) const
    {
        for (std::size_t i = 0; i < users_.size(); ++i) {
            if (users_[i]->deskNo == deskNo) {
                callable(users_[i].get(), static_cast<int>(i));
            }
        }
    }

    std::size_t size() const { return users_.size(); }

    // Appends the observer (a second add makes it hear every event twice). An observer may be removed, and
    // destroyed, from inside its own onChanged: it is not called again.
    void addObserver(IUserInfoChangedEvent* observer);
    // Removes every occurrence; an unknown observer is ignored.
    void removeObserver(IUserInfoChangedEvent* observer);
    // onChanged of every observer in list order.
    void onNotify(tagUserInfoStruct* user, IUserInfoChangedEvent::COMMAND command);

private:
    QMUserInfoModule() = default;
    std::size_t indexOf(std::int32_t userId) const;

    std::vector<std::unique_ptr<tagUserInfoStruct>> users_;
    std::vector<IUserInfoChangedEvent*> observers_;
};

} // namespace QM
