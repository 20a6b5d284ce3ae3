/*
 * Holds pointers to the users of one desk and answers lookups by seat, user id, position and state
 * by walking that list. The constructor registers with the user table and fills the list through
 * update(); from then on onChanged edits it as the table reports changes. Because the list points
 * at the table's records, a lookup sees a new seat or state without a refill.
 */
#include "platform/QMGameTableUsersData.h"

#include <algorithm>

namespace QM {

QMGameTableUsersData::QMGameTableUsersData(std::uint8_t deskNo) : deskNo_(deskNo)
{
    QMUserInfoModule::getInstance()->addObserver(this);
    update();
}

QMGameTableUsersData::~QMGameTableUsersData()
{
    QMUserInfoModule::getInstance()->removeObserver(this);
}

void QMGameTableUsersData::update()
{
    QMUserInfoModule::getInstance()->findDeskUsers(deskNo_, users_);
}

void QMGameTableUsersData::update(std::uint8_t deskNo)
{
    deskNo_ = deskNo;
    update();
}

tagUserInfoStruct* QMGameTableUsersData::getUserByDeskStation(std::uint8_t station) const
{
    for (tagUserInfoStruct* user : users_) {
        if (user->deskStation == station) {
            return user;
        }
    }
    return nullptr;
}

tagUserInfoStruct* QMGameTableUsersData::getUserByUserID(std::int32_t userId) const
{
    for (tagUserInfoStruct* user : users_) {
        if (user->userId == userId) {
            return user;
        }
    }
    return nullptr;
}

// The index is a place in the list, not a seat: onChanged appends newcomers at the end, and
// erasing a user shifts those behind it down by one.
tagUserInfoStruct* QMGameTableUsersData::getUserByIndex(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= users_.size()) {
        return nullptr;
    }
    return users_[static_cast<std::size_t>(index)];
}

void QMGameTableUsersData::findByState(std::uint8_t state, std::vector<tagUserInfoStruct*>& out) const
{
    out.clear();
    for (tagUserInfoStruct* user : users_) {
        if (user->userState == state) {
            out.push_back(user);
        }
    }
}

void QMGameTableUsersData::findLooker(std::vector<tagUserInfoStruct*>& out) const
{
    findByState(USER_STATE_WATCH, out);
}

void QMGameTableUsersData::findSitUsers(std::vector<tagUserInfoStruct*>& out) const
{
    findByState(USER_STATE_SIT, out);
}

void QMGameTableUsersData::findGameUsers(std::vector<tagUserInfoStruct*>& out) const
{
    findByState(USER_STATE_PLAYING, out);
}

void QMGameTableUsersData::onChanged(tagUserInfoStruct* user, COMMAND command)
{
    const auto listed = [this](tagUserInfoStruct* u) { return std::find(users_.begin(), users_.end(), u); };
    switch (command) {
    case ADD:
        // A view set to desk 255 (none) must not collect added users who merely have no desk.
        if (user != nullptr && deskNo_ != kInvalidDeskNo && user->deskNo == deskNo_) {
            users_.push_back(user);
        }
        break;
    case REMOVE:
        // Only addresses are compared, so an unlisted user changes nothing.
        if (auto it = listed(user); it != users_.end()) {
            users_.erase(it);
        }
        break;
    case UPDATE:
        if (user == nullptr) {
            break;
        }
        // The desk now in the record decides. When a user goes from desk 3 to desk 5, the view of
        // desk 3 erases it and the view of desk 5 appends it; a change that keeps the desk finds
        // the user listed and adds no second entry.
        if (user->deskNo == deskNo_) {
            if (listed(user) == users_.end()) {
                users_.push_back(user);
            }
        } else if (auto it = listed(user); it != users_.end()) {
            users_.erase(it);
        }
        break;
    case CLEAR:
        users_.clear();
        break;
    }
}

} // namespace QM
