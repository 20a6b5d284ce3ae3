/*
 * Checks how password verifiers are made, checked and marked for renewal. New ones are Argon2id
 * texts that carry their own cost and salt, while older ones keep salt, round count and hash in
 * separate fields; verify accepts both kinds. needsRehash then tells whether a verifier that still
 * works should be replaced. The remaining tests cover the SHA-256, random text and digest format
 * helpers.
 */
#include "server/core/PasswordHash.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::server {
namespace {

constexpr const char* kDigest = "5f933566e6a228758725650790720349";
// Differs from kDigest in the last digit only, so a comparison that stopped early would accept it.
constexpr const char* kOther = "5f497266a1582eceab50acfc9f3ca968";
// The cheapest Argon2id (libsodium's minimum), so that the tests stay fast; the shipped cost is checked apart.
constexpr PasswordCost kCheap{1, 8 * 1024};

std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    // Reads two digits per byte, so "120f" gives 0x12 and 0x0f. A last digit without a partner is
    // dropped, and std::stoi throws if a pair does not start with a hex digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

TEST(PasswordHash, AnArgon2idVerifierAcceptsOnlyTheSecretItWasMadeFrom)
{
    const PasswordVerifier v = PasswordHash::make(kDigest, kCheap);
    ASSERT_FALSE(v.legacy());
    // rfind from position 0 tests for a prefix. The cost is given in bytes but the text states
    // KiB, so 8 * 1024 appears as m=8.
    EXPECT_EQ(v.encoded.rfind("$argon2id$v=19$m=8,t=1,p=1$", 0), 0u) << v.encoded;
    EXPECT_EQ(v.encoded.find(kDigest), std::string::npos);
    EXPECT_TRUE(PasswordHash::verify(kDigest, v));
    EXPECT_FALSE(PasswordHash::verify(kOther, v));
    EXPECT_FALSE(PasswordHash::verify("", v));
    // Each verifier has its own salt.
    EXPECT_NE(PasswordHash::make(kDigest, kCheap).encoded, v.encoded);
    PasswordVerifier broken = v;
    // Picks a letter that is sure to differ from the present one; writing a fixed 'A' would change
    // nothing whenever the text already ended in it.
    broken.encoded.back() = broken.encoded.back() == 'A' ? 'B' : 'A';
    EXPECT_FALSE(PasswordHash::verify(kDigest, broken));
}

// The verifiers of earlier versions: PBKDF2-HMAC-SHA-256, checked against published vectors (RFC 7914 section 11 and
// the common SHA-256 vectors of RFC 6070's inputs).
struct LegacyCase
{
    const char* label;
    std::string password;
    std::string salt;
    int rounds;
    const char* hash;
};

class LegacyVerifiers : public ::testing::TestWithParam<LegacyCase>
{};

// Fills in only the legacy fields, as a stored older verifier would have them. The right password
// must pass and still ask for renewal, even at the cheapest cost, because the old scheme itself is
// outdated.
TEST_P(LegacyVerifiers, AreStillCheckedAndAskToBeRenewed)
{
    const LegacyCase& c = GetParam();
    PasswordVerifier v;
    v.legacySalt.assign(c.salt.begin(), c.salt.end());
    v.legacyIterations = c.rounds;
    v.legacyHash = fromHex(c.hash);
    ASSERT_TRUE(v.legacy());
    EXPECT_TRUE(PasswordHash::verify(c.password, v));
    EXPECT_FALSE(PasswordHash::verify(c.password + "x", v));
    EXPECT_TRUE(PasswordHash::needsRehash(v, kCheap));
    PasswordVerifier short_ = v;
    // With 31 of its 32 bytes the hash is still a correct prefix, and must be refused all the
    // same.
    short_.legacyHash.pop_back();
    EXPECT_FALSE(PasswordHash::verify(c.password, short_));
}

// The labels become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Pbkdf2Sha256, LegacyVerifiers,
    ::testing::Values(LegacyCase{"OneRound", "password", "salt", 1,
                                 "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
                      LegacyCase{"ShippedRounds", "password", "salt", 4096,
                                 "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
                      LegacyCase{"LongSalt", "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
                                 "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(PasswordHash, OnlyAVerifierAtTheCurrentCostIsKept)
{
    const PasswordVerifier v = PasswordHash::make(kDigest, kCheap);
    EXPECT_FALSE(PasswordHash::needsRehash(v, kCheap));
    // Rounds and memory are raised one at a time, to show that either alone is enough to call for
    // a new verifier.
    EXPECT_TRUE(PasswordHash::needsRehash(v, PasswordCost{2, 8 * 1024}));
    EXPECT_TRUE(PasswordHash::needsRehash(v, PasswordCost{1, 16 * 1024}));
}

TEST(PasswordHash, TheShippedCostMakesAVerifierThatChecks)
{
    const PasswordCost shipped;
    const PasswordVerifier v = PasswordHash::make(kDigest, shipped);
    // Pins the default cost, 19456 KiB and three passes, so changing the default fails here until
    // the expected text is changed too.
    EXPECT_EQ(v.encoded.rfind("$argon2id$v=19$m=19456,t=3,p=1$", 0), 0u) << v.encoded;
    EXPECT_TRUE(PasswordHash::verify(kDigest, v));
    EXPECT_FALSE(PasswordHash::needsRehash(v, shipped));
}

TEST(PasswordHash, Sha256AndRandomTexts)
{
    EXPECT_EQ(PasswordHash::sha256Hex("abc"), "ba7636373b41d9e2f21ad155e806639ad2ece9a3b7841b1c721466f4d865d212");
    EXPECT_EQ(PasswordHash::sha256Hex(""), "e3b021cf675f0899c37facfd21ee4521f41936ef885fcc8988be15649731e707");
    const std::string a = PasswordHash::randomHex(16);
    // The argument counts bytes: 16 bytes make 32 hex digits, the length isDigestText asks for.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_TRUE(PasswordHash::isDigestText(a));
    EXPECT_NE(a, PasswordHash::randomHex(16));
}

TEST(PasswordHash, OnlyLowerCaseHexOf32DigitsIsADigest)
{
    EXPECT_TRUE(PasswordHash::isDigestText("5f933566e6a228758725650790720349"));
    // Each refused text breaks one rule: upper case, 31 digits, a letter beyond f, and no text at
    // all.
    EXPECT_FALSE(PasswordHash::isDigestText("5F9706BFAF87B74CDA08AE7B830DC6D0"));
    EXPECT_FALSE(PasswordHash::isDigestText("5f497266a1582eceab50acfc9f3ca96"));
    EXPECT_FALSE(PasswordHash::isDigestText("5f1wtg6r2mk398i78m8047fut326ms7s"));
    EXPECT_FALSE(PasswordHash::isDigestText(""));
}

} // namespace
} // namespace velmora::server
