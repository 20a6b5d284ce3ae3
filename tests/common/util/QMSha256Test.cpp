/*
 * Checks the SHA-256 class through its three ways in: a whole string at once, pieces fed to one
 * object, and a file on disk. The first test pins the one-call form to fixed digests. The other
 * two then use that form as their reference, so read a failure of the first test before theirs.
 */
#include "common/util/QMSha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace velmora::test {
namespace {

TEST(QMSha256, PublishedVectors)
{
    const struct
    {
        std::string message;
        const char* digest;
    } vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the padding's edges.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(QM::QMSha256::hexOf(v.message), v.digest) << v.message.size() << " bytes";
    }
}

TEST(QMSha256, PiecesGiveTheDigestOfTheWholeAndTheObjectStartsAgain)
{
    const std::string text = "The package file of the next client version, in pieces of odd sizes.";
    QM::QMSha256 h;
    // The text is 68 bytes: nine pieces of 7 and a last one of 5, which runs over the 64-byte
    // block edge.
    for (std::size_t i = 0; i < text.size(); i += 7) {
        h.update(text.substr(i, 7));
    }
    EXPECT_EQ(h.hexDigest(), QM::QMSha256::hexOf(text));
    // Nothing resets the object here: hexDigest() must do it, or "abc" would be hashed as a
    // continuation of the text.
    h.update("abc");
    EXPECT_EQ(h.hexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(QMSha256, DigestsAFileAndReportsItsLength)
{
    const auto path = std::filesystem::temp_directory_path() / ("velmora-sha-" + std::to_string(::getpid()));
    const std::string content(70000, 'q');
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // it is hashed.
    std::ofstream(path, std::ios::binary) << content;
    std::uint64_t bytes = 0;
    EXPECT_EQ(QM::QMSha256::hexOfFile(path.string(), &bytes), QM::QMSha256::hexOf(content));
    EXPECT_EQ(bytes, content.size());
    std::filesystem::remove(path);
    EXPECT_FALSE(QM::QMSha256::hexOfFile(path.string()));
}

} // namespace
} // namespace velmora::test
