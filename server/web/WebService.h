#pragma once
// WebService: a part of the web API that answers its own requests (the store, the gift shop, promotion, the game
// records). WebApi asks its services, in the order they were added, for every request it does not answer itself.
//
// Thread safety: the servers' thread only.
// Lifetime: a service outlives the WebApi it is added to.

#include "server/web/WebApi.h"

#include <optional>

namespace velmora::server {

class WebService
{
public:
    virtual ~WebService() = default;
    // The answer when the request is this service's; nothing otherwise. `path` is the request's path in lower case.
    virtual std::optional<WebApi::Response> handle(const WebApi::Request& request, const std::string& path) = 0;
};

} // namespace velmora::server
