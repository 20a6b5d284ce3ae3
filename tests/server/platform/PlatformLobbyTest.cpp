// The platform news an operator pushes to the lobby.

#include "server/platform/PlatformServer.h"

#include "server/core/TextCodec.h"

#include "tests/server/support/ServerFixture.h"

#include <gtest/gtest.h>

namespace velmora::server::test {
namespace {

using namespace std::chrono_literals;

class PlatformLobbyTest : public ServerFixture
{};

TEST_F(PlatformLobbyTest, AnOperatorsNewsReachesEveryLoggedInPlayer)
{
    Player a = makePlayer("newsone");
    Player b = makePlayer("newstwo");
    // The login itself is followed by a 103/1 news message, which the wait below would otherwise
    // take for the pushed one.
    a.platform->drain(50ms);
    b.platform->drain(50ms);
    // The result matches the number of logged-in players, here two.
    EXPECT_EQ(server_->pushNews("今晚八点定时赛开始"), 2);
    for (Player* p : {&a, &b}) {
        const std::optional<Message> news = p->platform->waitFor(103, 1);
        ASSERT_TRUE(news.has_value());
        ASSERT_EQ(news->body.size(), sizeof(QM::MSG_GR_RS_NormalTalk));
        EXPECT_EQ(TextCodec::gbkToUtf8(textAt(news->body, 18, 501)).value_or(""), "今晚八点定时赛开始");
    }
    // An empty text goes to nobody, though both players are still logged in.
    EXPECT_EQ(server_->pushNews(""), 0);
}

} // namespace
} // namespace velmora::server::test
