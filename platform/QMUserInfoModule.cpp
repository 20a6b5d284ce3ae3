/*
 * Keeps users in a vector of separately allocated records and tells observers about changes.
 * Lookups by id are linear scans through indexOf, which addUser also uses to keep ids unique.
 * Additions and updates are stored before their event goes out, while a removal is announced first
 * so that observers can still read the record.
 */
#include "platform/QMUserInfoModule.h"

#include "engine/ClientContext.h"

#include <algorithm>

namespace QM {

namespace {
// The largest size_t value, which no real index reaches; test for it before indexing users_.
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
} // namespace

QMUserInfoModule* QMUserInfoModule::getInstance()
{
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        return &client->instance<QMUserInfoModule>([] { return new QMUserInfoModule(); },
                                                   [](QMUserInfoModule* object) { delete object; });
    }
    static QMUserInfoModule* instance = new QMUserInfoModule();
    return instance;
}

std::size_t QMUserInfoModule::indexOf(std::int32_t userId) const
{
    for (std::size_t i = 0; i < users_.size(); ++i) {
        if (users_[i]->userId == userId) {
            return i;
        }
    }
    return kNotFound;
}

void QMUserInfoModule::addUser(const tagUserInfoStruct* user)
{
    // A second record with the same id would be hidden from indexOf, which stops at the first
    // match.
    if (user == nullptr || user->userId == -1 || indexOf(user->userId) != kNotFound) {
        return;
    }
    users_.push_back(std::make_unique<tagUserInfoStruct>(*user));
    onNotify(users_.back().get(), IUserInfoChangedEvent::ADD);
}

void QMUserInfoModule::updateUser(const tagUserInfoStruct* user)
{
    if (user == nullptr) {
        return;
    }
    const std::size_t i = indexOf(user->userId);
    if (i == kNotFound) {
        addUser(user);
        return;
    }
    tagUserInfoStruct* stored = users_[i].get();
    // A caller may edit a record got from findUser and pass it back to announce the change; memcpy
    // must not get overlapping memory.
    if (stored != user) {
        std::memcpy(stored, user, sizeof(tagUserInfoStruct));
    }
    onNotify(stored, IUserInfoChangedEvent::UPDATE);
}

bool QMUserInfoModule::removeUser(std::int32_t userId)
{
    const std::size_t i = indexOf(userId);
    if (i == kNotFound) {
        return false;
    }
    // Each record has its own allocation, so this address survives vector growth, while the index
    // may shift during the event.
    tagUserInfoStruct* stored = users_[i].get();
    onNotify(stored, IUserInfoChangedEvent::REMOVE);
    // An observer may have changed the table during the event: find the record again by its address.
    auto it = std::find_if(users_.begin(), users_.end(), [stored](const auto& u) { return u.get() == stored; });
    // No match means an observer already removed the record during the event; the result is still
    // true.
    if (it != users_.end()) {
        users_.erase(it);
    }
    return true;
}

void QMUserInfoModule::clear()
{
    users_.clear();
    // No REMOVE events precede this, and pointers handed out earlier already dangle, so observers
    // must drop theirs without reading them.
    onNotify(nullptr, IUserInfoChangedEvent::CLEAR);
}

tagUserInfoStruct* QMUserInfoModule::findUser(std::int32_t userId) const
{
    const std::size_t i = indexOf(userId);
    return i == kNotFound ? nullptr : users_[i].get();
}

tagUserInfoStruct* QMUserInfoModule::findUser(std::uint8_t deskNo, std::uint8_t deskStation) const
{
    // Going through findDeskUsers keeps a watcher who carries the same seat number from being
    // returned.
    std::vector<tagUserInfoStruct*> desk;
    findDeskUsers(deskNo, desk);
    for (tagUserInfoStruct* user : desk) {
        if (user->deskStation == deskStation) {
            return user;
        }
    }
    return nullptr;
}

void QMUserInfoModule::findDeskUsers(std::uint8_t deskNo, std::vector<tagUserInfoStruct*>& out) const
{
    out.clear();
    for (const auto& user : users_) {
        if (user->deskNo == deskNo && user->userState != USER_STATE_WATCH && user->userState != USER_STATE_STAND) {
            out.push_back(user.get());
        }
    }
}

void QMUserInfoModule::findGameUsers(std::uint8_t deskNo, std::vector<tagUserInfoStruct*>& out) const
{
    out.clear();
    for (const auto& user : users_) {
        const std::uint8_t s = user->userState;
        // Narrower than findDeskUsers: a state not named here is left out.
        if (user->deskNo == deskNo && (s == USER_STATE_SIT || s == USER_STATE_ARGEE || s == USER_STATE_PLAYING)) {
            out.push_back(user.get());
        }
    }
}

void QMUserInfoModule::findLooker(std::uint8_t deskNo, std::vector<tagUserInfoStruct*>& out) const
{
    out.clear();
    for (const auto& user : users_) {
        if (user->deskNo == deskNo && user->userState == USER_STATE_WATCH) {
            out.push_back(user.get());
        }
    }
}

void QMUserInfoModule::addObserver(IUserInfoChangedEvent* observer)
{
    observers_.push_back(observer);
}

void QMUserInfoModule::removeObserver(IUserInfoChangedEvent* observer)
{
    std::erase(observers_, observer);
}

void QMUserInfoModule::onNotify(tagUserInfoStruct* user, IUserInfoChangedEvent::COMMAND command)
{
    // A snapshot, because an observer may add or remove observers (itself included) while it is told. One removed
    // during this event is not called any more: it may already be destroyed. Occurrences are counted so that an
    // observer added twice is still called twice.
    const std::vector<IUserInfoChangedEvent*> snapshot = observers_;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        IUserInfoChangedEvent* observer = snapshot[i];
        const auto before = std::count(snapshot.begin(), snapshot.begin() + static_cast<std::ptrdiff_t>(i), observer);
        // With observers A, B, A, the third entry has before = 1 and is called while A is still
        // listed twice. If A removed itself in its first call, the count is 0 and the entry is
        // skipped.
        if (std::count(observers_.begin(), observers_.end(), observer) <= before) {
            continue;
        }
        observer->onChanged(user, command);
    }
}

} // namespace QM
