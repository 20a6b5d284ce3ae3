#pragma once
// A live view of the users at one desk, kept current through the user table's change events.
//
// The view holds pointers into the user table (QMUserInfoModule); they stay valid because the view drops a user on
// the table's REMOVE and CLEAR events. Only update() applies the seat filter (users that neither watch nor stand);
// later changes add or drop users by their desk number alone.
//
// Thread safety: UI thread only. Lifetime: registers with the user table when made, unregisters when destroyed
// (also from inside a change event).

#include "platform/QMUserInfoModule.h"

#include <cstdint>
#include <vector>

namespace QM {

class QMGameTableUsersData final : public IUserInfoChangedEvent
{
public:
    explicit QMGameTableUsersData(std::uint8_t deskNo);
    ~QMGameTableUsersData() override;
    QMGameTableUsersData(const QMGameTableUsersData&) = delete;
    QMGameTableUsersData& operator=(const QMGameTableUsersData&) = delete;

    // Refills the list with QMUserInfoModule::findDeskUsers of the view's desk.
    void update();
    void update(std::uint8_t deskNo);
    std::uint8_t deskNo() const { return deskNo_; }

    tagUserInfoStruct* getUserByDeskStation(std::uint8_t station) const;
    tagUserInfoStruct* getUserByUserID(std::int32_t userId) const;
    tagUserInfoStruct* getUserByIndex(int index) const;
    std::size_t size() const { return users_.size(); }

    // `out` is cleared, then filled with the listed users in state 4 / 2 / 21.
    void findLooker(std::vector<tagUserInfoStruct*>& out) const;
    void findSitUsers(std::vector<tagUserInfoStruct*>& out) const;
    void findGameUsers(std::vector<tagUserInfoStruct*>& out) const;

    template <typename F>
    void transform(F&& callable) const
    {
        for (std::size_t i = 0; i < users_.size(); ++i) {
            callable(users_[i], static_cast<int>(i));
        }
    }

    void clear() { users_.clear(); }

    void onChanged(tagUserInfoStruct* user, COMMAND command) override;

private:
    void findByState(std::uint8_t state, std::vector<tagUserInfoStruct*>& out) const;

    std::uint8_t deskNo_;
    std::vector<tagUserInfoStruct*> users_;
};

} // namespace QM
