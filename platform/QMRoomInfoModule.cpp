/*
 * Keeps the room table in a vector of separately allocated records, looked up by room id or by
 * position. addRoom, updateRoom and getByRoomID all go through findRoom, a linear search, and
 * addRoom's check keeps each id in the table once. getCountIncludeMatch works out its number from
 * the records on every call, so there is no cached count to keep in step.
 */
#include "platform/QMRoomInfoModule.h"

#include "engine/ClientContext.h"

#include <algorithm>
#include <utility>

namespace QM {

QMRoomInfoModule* QMRoomInfoModule::getInstance()
{
    if (engine::ClientContext* client = engine::ClientContext::current()) {
        return &client->instance<QMRoomInfoModule>([] { return new QMRoomInfoModule(); },
                                                   [](QMRoomInfoModule* object) { delete object; });
    }
    static QMRoomInfoModule* instance = new QMRoomInfoModule();
    return instance;
}

void QMRoomInfoModule::addRoom(const tagComRoomInfo* room)
{
    if (room == nullptr) {
        return;
    }
    if (findRoom(room->uRoomID) != nullptr) {
        updateRoom(room);
        return;
    }
    // The vector holds pointers, so when it grows the records stay where they are and pointers
    // already handed out remain valid.
    rooms_.push_back(std::make_unique<tagComRoomInfo>(*room));
}

void QMRoomInfoModule::updateRoom(const tagComRoomInfo* room)
{
    if (room == nullptr) {
        return;
    }
    // A caller may pass back a pointer it got from this table; source and target would then be the
    // same record, which memcpy does not allow.
    if (tagComRoomInfo* stored = findRoom(room->uRoomID); stored != nullptr && stored != room) {
        std::memcpy(stored, room, sizeof(tagComRoomInfo));
    }
}

void QMRoomInfoModule::removeRoom(std::uint32_t roomId)
{
    auto it = std::find_if(rooms_.begin(), rooms_.end(), [roomId](const auto& r) { return r->uRoomID == roomId; });
    if (it != rooms_.end()) {
        rooms_.erase(it);
    }
}

tagComRoomInfo* QMRoomInfoModule::findRoom(std::uint32_t roomId) const
{
    for (const auto& room : rooms_) {
        if (room->uRoomID == roomId) {
            return room.get();
        }
    }
    return nullptr;
}

tagComRoomInfo* QMRoomInfoModule::getRoom(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= rooms_.size()) {
        return nullptr;
    }
    return rooms_[static_cast<std::size_t>(index)].get();
}

std::uint32_t QMRoomInfoModule::getCountIncludeMatch() const
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> groups; // (contestGroup, roomRule) already counted
    std::uint32_t count = 0;
    for (const auto& room : rooms_) {
        const std::uint32_t rule = room->roomRule;
        const bool groupedContest = (rule & kRoomRuleContest) != 0 && (rule & kRoomRuleContestUngrouped) == 0;
        if (groupedContest) {
            // Two grouped contest rooms with group 7 and the same rule count once; a third with
            // group 7 but another rule has a different key and counts again. With one ordinary
            // room added, the four rooms give 3.
            const std::pair<std::uint32_t, std::uint32_t> key{room->contestGroup, rule};
            if (std::find(groups.begin(), groups.end(), key) != groups.end()) {
                continue;
            }
            groups.push_back(key);
        }
        ++count;
    }
    return count;
}

void QMRoomInfoModule::clear()
{
    rooms_.clear();
}

} // namespace QM
