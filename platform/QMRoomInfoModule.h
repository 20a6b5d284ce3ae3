#pragma once
// The room table: the rooms of the chosen game, in the order the platform server listed them, and the number of
// users online. Filled by the platform session from the room list packets, emptied when it connects and before
// every room list request, read by the lobby and the room screens.
//
// Each stored room is the table's own copy; pointers handed out stay valid until that room is removed or the table
// is cleared.
//
// Thread safety: UI thread only; no locks. Lifetime: a process-wide singleton, made on first use, never destroyed (in
// a client context, engine::ClientContext, the client's own, destroyed with it).

#include "platform/QMComRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QM {

class QMRoomInfoModule
{
public:
    static QMRoomInfoModule* getInstance();

    QMRoomInfoModule(const QMRoomInfoModule&) = delete;
    QMRoomInfoModule& operator=(const QMRoomInfoModule&) = delete;

    // Overwrites the stored room with the same uRoomID, or stores a copy at the end. Null is ignored.
    void addRoom(const tagComRoomInfo* room);
    // Overwrites the stored room with the same uRoomID; nothing when there is none.
    void updateRoom(const tagComRoomInfo* room);
    void removeRoom(std::uint32_t roomId);

    tagComRoomInfo* findRoom(std::uint32_t roomId) const;
    tagComRoomInfo* getByRoomID(std::uint32_t roomId) const { return findRoom(roomId); }
    // The room at that position, or null outside the list.
    tagComRoomInfo* getRoom(int index) const;
    tagComRoomInfo* operator[](int index) const { return getRoom(index); }
    std::size_t getRoomCount() const { return rooms_.size(); }

    // callable(room, index) for every room in order.
    template <typename F>
    void transform(F&& callable) const
    {
        for (std::size_t i = 0; i < rooms_.size(); ++i) {
            callable(rooms_[i].get(), static_cast<int>(i));
        }
    }

    // The number of rooms to show: the contest rooms of one group (same contestGroup and roomRule, contest bit set,
    // ungrouped bit clear) count once.
    std::uint32_t getCountIncludeMatch() const;

    // Deletes every room. The online user count stays.
    void clear();

    // Users online on the platform (main 119); 0 until the server says.
    std::uint32_t getOnlineUserCount() const { return onlineUserCount_; }
    void setOnlineUserCount(std::uint32_t count) { onlineUserCount_ = count; }

private:
    QMRoomInfoModule() = default;

    std::uint32_t onlineUserCount_ = 0;
    std::vector<std::unique_ptr<tagComRoomInfo>> rooms_;
};

} // namespace QM
