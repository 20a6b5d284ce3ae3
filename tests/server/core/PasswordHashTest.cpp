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
                      // The padding's edges: the length fits after 55 bytes, not after 63; 64 fill a block.
                      HashCase{"FiftyFiveBytes", std::string(55, 'a'),
                               "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
                      HashCase{"SixtyThreeBytes", std::string(63, 'a'),
                               "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
                      HashCase{"OneBlock", std::string(64, 'a'),
                               "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
                      HashCase{"ThousandBytes", std::string(1000, 'a'),
                               "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(PasswordHash, HmacMatchesRfc4231)
{
    EXPECT_EQ(hexOf(PasswordHash::hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // A key longer than the block is hashed first.
    EXPECT_EQ(hexOf(PasswordHash::hmacSha256(std::string(131, '\xaa'),
                                             "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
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
    // A password and a salt longer than a block's share, and an output that ends inside its second block.
    const std::string longSalt = "saltSALTsaltSALTsaltSALTsaltSALTsalt";
    const std::vector<std::uint8_t> two =
        PasswordHash::pbkdf2("passwordPASSWORDpassword", {longSalt.begin(), longSalt.end()}, 4096, 40);
    EXPECT_EQ(PasswordHash::hex(two.data(), two.size()),
              "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
    const std::vector<std::uint8_t> longKey = PasswordHash::pbkdf2(std::string(100, 'k'), salt, 3, 32);
    EXPECT_EQ(PasswordHash::hex(longKey.data(), longKey.size()),
              "219c68bb88f1010f4a763b7c8fd58639c2280baf6820814c6d404891fcd85c3d");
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
