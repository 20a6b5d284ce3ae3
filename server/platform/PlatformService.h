#pragma once
// PlatformService: a service that answers its own messages on the platform connection (the bank, the ranking, the
// rewards, the contests' figures). The platform server keeps the login and the connection; a message that is not in
// its own table goes to the first service that handles its ids, and only from a logged-in connection.
//
// Thread safety: the servers' thread only.
// Lifetime: a service outlives the platform server it is added to.

#include "network/tagNetMessageHead.h"

#include <cstddef>
#include <cstdint>

namespace velmora::server {

class ClientLink;

class PlatformService
{
public:
    virtual ~PlatformService() = default;

    virtual bool handles(std::uint32_t mainId, std::uint32_t assistantId) const = 0;
    // A message of the logged-in `user`; `body` is valid during the call only and its size is not checked yet.
    virtual void onMessage(ClientLink& link, std::int32_t user, const QM::tagNetMessageHead& head,
                           const std::uint8_t* body, std::size_t size) = 0;
    // The user's platform login was accepted on `link`, or `link` (the user's session) has closed.
    virtual void onLogin(ClientLink& /*link*/, std::int32_t /*user*/) {}
    virtual void onLogout(ClientLink& /*link*/, std::int32_t /*user*/) {}
};

} // namespace velmora::server
