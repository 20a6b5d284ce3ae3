#include "server/core/PasswordHash.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::server {
namespace {

std::string hexOf(const Sha256::Digest& d)
{
    return PasswordHash::hex(d.data(), d.size());
}

struct HashCase
{
    const char* label;
    std::string input;
    const char* sha256;
};

class Sha256Vectors : public ::testing::TestWithParam<HashCase>
{};

TEST_P(Sha256Vectors, DigestMatchesThePublishedValue)
{
    EXPECT_EQ(hexOf(Sha256::of(GetParam().input)), GetParam().sha256);
}

INSTANTIATE_TEST_SUITE_P(
    Fips180, Sha256Vectors,
    ::testing::Values(HashCase{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                      HashCase{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                      // 56 bytes: the padding needs a second block.
                      HashCase{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
                      HashCase{"ThousandBytes", std::string(1000, 'a'),
                               "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(PasswordHash, HmacMatchesRfc4231)
{
    EXPECT_EQ(hexOf(PasswordHash::hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(PasswordHash, Pbkdf2MatchesPublishedVectors)
{
    const std::vector<std::uint8_t> salt{'s', 'a', 'l', 't'};
    const std::vector<std::uint8_t> one = PasswordHash::pbkdf2("passwd", salt, 1, 64);
    EXPECT_EQ(PasswordHash::hex(one.data(), one.size()),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c7"
              "1b845b1e30bd509112041d3a19783");
    const std::vector<std::uint8_t> many = PasswordHash::pbkdf2("password", salt, 4096, 32);
    EXPECT_EQ(PasswordHash::hex(many.data(), many.size()),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
}

TEST(PasswordHash, VerifierAcceptsOnlyTheSecretItWasMadeFrom)
{
    const PasswordVerifier v = PasswordHash::make("5f4dcc3b5aa765d61d8327deb882cf99", {1, 2, 3, 4}, 8);
    EXPECT_TRUE(PasswordHash::verify("5f4dcc3b5aa765d61d8327deb882cf99", v));
    EXPECT_FALSE(PasswordHash::verify("5f4dcc3b5aa765d61d8327deb882cf98", v));
    EXPECT_FALSE(PasswordHash::verify("", v));
    PasswordVerifier broken = v;
    broken.hash.pop_back();
    EXPECT_FALSE(PasswordHash::verify("5f4dcc3b5aa765d61d8327deb882cf99", broken));
}

TEST(PasswordHash, OnlyLowerCaseHexOf32DigitsIsADigest)
{
    EXPECT_TRUE(PasswordHash::isDigestText("5f4dcc3b5aa765d61d8327deb882cf99"));
    EXPECT_FALSE(PasswordHash::isDigestText("5F4DCC3B5AA765D61D8327DEB882CF99"));
    EXPECT_FALSE(PasswordHash::isDigestText("5f4dcc3b5aa765d61d8327deb882cf9"));
    EXPECT_FALSE(PasswordHash::isDigestText("5f4dcc3b5aa765d61d8327deb882cf9g"));
    EXPECT_FALSE(PasswordHash::isDigestText(""));
}

} // namespace
} // namespace velmora::server
