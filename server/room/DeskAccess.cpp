/*
 * Decides whether a player may sit at a desk and packs the locked and password-protected desks
 * into bitmaps. The settings fill the locks and lasting passwords once; check() reads them,
 * seated() adds a first player's password and emptied() drops it, so both must follow the seating.
 */
#include "server/room/DeskAccess.h"

namespace velmora::server {

namespace {

// Desk 13 sets bit 5 of byte 1; 32 bytes hold 256 desks.
void setBit(std::uint8_t (&bits)[32], std::uint8_t desk)
{
    bits[desk / 8] = static_cast<std::uint8_t>(bits[desk / 8] | (1u << (desk % 8)));
}

} // namespace

DeskAccess::DeskAccess(const RoomSettings& settings)
{
    for (const auto& [desk, password] : settings.deskPasswords) {
        // Rejects numbers the narrowing cast would wrap, as 256 would become desk 0.
        if (desk >= 0 && desk < 255) {
            configured_[static_cast<std::uint8_t>(desk)] = password;
        }
    }
    for (const int desk : settings.lockedDesks) {
        if (desk >= 0 && desk < 255) {
            locked_.insert(static_cast<std::uint8_t>(desk));
        }
    }
}

DeskAccess::Verdict DeskAccess::check(std::uint8_t desk, const std::string& password) const
{
    // A lock wins even over the right password.
    if (isLocked(desk)) {
        return Verdict::Locked;
    }
    const auto configured = configured_.find(desk);
    if (configured != configured_.end()) {
        return password == configured->second ? Verdict::Allowed : Verdict::WrongPassword;
    }
    const auto given = given_.find(desk);
    if (given != given_.end()) {
        return password == given->second ? Verdict::Allowed : Verdict::WrongPassword;
    }
    return Verdict::Allowed;
}

void DeskAccess::seated(std::uint8_t desk, const std::string& password, bool first)
{
    // A configured password is never shadowed, so the two maps share no desk.
    if (first && !password.empty() && configured_.count(desk) == 0) {
        given_[desk] = password;
    }
}

void DeskAccess::emptied(std::uint8_t desk)
{
    given_.erase(desk);
}

bool DeskAccess::hasPassword(std::uint8_t desk) const
{
    return configured_.count(desk) != 0 || given_.count(desk) != 0;
}

bool DeskAccess::lock(std::uint8_t desk, bool locked)
{
    if (locked) {
        // False when the desk was already locked.
        return locked_.insert(desk).second;
    }
    return locked_.erase(desk) != 0;
}

QM::MSG_GR_DeskStatus DeskAccess::status() const
{
    QM::MSG_GR_DeskStatus s{};
    for (const auto& [desk, password] : configured_) {
        setBit(s.bDeskPassBits, desk);
    }
    for (const auto& [desk, password] : given_) {
        setBit(s.bDeskPassBits, desk);
    }
    for (const std::uint8_t desk : locked_) {
        setBit(s.bDeskLockBits, desk);
    }
    return s;
}

} // namespace velmora::server
