// Published vectors and independently computed known answers, run through the wrappers the
// handshake actually uses (see make_vectors.py for how the non-published ones were made).
#include "wireguard/Crypto.h"
#include "PlainTest.h"
#include "wireguard/Handshake.h"
#include "wireguard/Hex.h"
#include "wireguard/Kdf.h"
#include "wireguard/Tai64n.h"

#include <cstring>

using namespace wireguard;

namespace {

// Reads two digits at a time, so "0a1b" gives the bytes 0a and 1b. An odd last digit is dropped,
// because the loop needs a full pair.
Bytes fromHex(std::string_view hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The result is dereferenced unchecked, so the text must be a valid key of exactly 64 hex digits.
Key keyFromHex(std::string_view hex)
{
    return *Hex::decodeKey(hex);
}

// Counts upwards from start: sequence(3, 0x20) is 20 21 22. The cast wraps past ff to 00.
Bytes sequence(std::size_t length, std::uint8_t start)
{
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(start + i);
    return out;
}

std::string hexOf(std::span<const std::uint8_t> bytes)
{
    return Hex::encode(bytes);
}

// The view leaves out the terminating zero and does not own the bytes, so the string must outlive
// it. An empty string gives a view of length 0.
ByteView text(const char *s)
{
    return ByteView(reinterpret_cast<const std::uint8_t *>(s), std::strlen(s));
}

// 114 bytes long, and sealed by both AEAD tests below; each expected text is therefore 114 + 16 =
// 130 bytes, or 260 hex digits.
const char *rfc8439Plaintext = "Ladies and Gentlemen of the class of '99: If I could offer you "
                               "only one tip for the future, sunscreen would be it.";

// The expected value is lower-case hex because it is compared as text with what hexOf() returns.
struct KnownAnswer
{
    const char *row;
    Bytes key;
    Bytes input;
    std::string expected;
};

} // namespace

PLAIN_TEST(sodiumInitialises)
{
    CHECK(Crypto::initialise());
}

PLAIN_TEST(blake2sMatchesRfc7693)
{
    CHECK_EQUAL(hexOf(Crypto::hash({text("abc")})),
                "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982");
    // Parts are hashed as one concatenated input.
    CHECK(Crypto::hash({text("a"), text(""), text("bc")}) == Crypto::hash({text("abc")}));
}

PLAIN_TEST(keyedMacIsBlake2s128)
{
    // BLAKE2s works on 64-byte blocks, so the 65-byte input runs one byte past a block. The two
    // key lengths show that the key need not be 32 bytes. Each result is 16 bytes, 32 hex digits.
    const KnownAnswer answers[] = {
        {"32-byte key, empty input", sequence(32, 0), {}, "9536f9b267655743dee97b8a670f9f53"},
        {"16-byte key, 65 bytes across a block edge", sequence(16, 0), sequence(65, 0),
         "9018c671bb7e94a6d540a91765bbecad"},
    };
    for (const KnownAnswer &answer : answers) {
        plaintest::Row row(answer.row);
        CHECK_EQUAL(hexOf(Crypto::mac(answer.key, answer.input)), answer.expected);
    }
}

PLAIN_TEST(chachaPolyMatchesRfc8439)
{
    const Key key = keyFromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    Crypto::Nonce nonce;
    const Bytes nonceBytes = fromHex("070000004041424344454647");
    std::copy(nonceBytes.begin(), nonceBytes.end(), nonce.begin());
    const Bytes ad = fromHex("50515253c0c1c2c3c4c5c6c7");
    const std::string expected =
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fa"
        "fb69da92728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4"
        "fad675945585808b4831d7bc3ff4def08e4b7a9de576d26586cec64b6116"
        "1ae10b594f09e26a7e902ecbd0600691";

    // The sealed form is the ciphertext followed by the 16-byte tag, which is the last line of the
    // expected text.
    const Bytes sealed = Crypto::seal(key, nonce, text(rfc8439Plaintext), ad);
    CHECK_EQUAL(hexOf(sealed), expected);
    const auto opened = Crypto::open(key, nonce, sealed, ad);
    CHECK(opened);
    CHECK_EQUAL(std::string(opened->begin(), opened->end()), std::string(rfc8439Plaintext));

    // Opening must fail when a single ciphertext bit changes, and also when the ciphertext is
    // intact but the additional data differs from what was sealed.
    Bytes tampered = sealed;
    tampered[0] ^= 1;
    CHECK(!Crypto::open(key, nonce, tampered, ad));
    CHECK(!Crypto::open(key, nonce, sealed, {}));
    // 15 bytes cannot even hold the 16-byte tag, so this input has to be refused for its length.
    CHECK(!Crypto::open(key, nonce, ByteView(sealed).first(15), ad));
}

// The 12-byte nonce is four zero bytes and then the 64-bit counter, lowest byte first. Every byte
// of this counter is different, so any swapped pair would show in the result.
PLAIN_TEST(counterNonceIsZeroPrefixedLittleEndian)
{
    CHECK_EQUAL(hexOf(Crypto::counterNonce(0x0102030405060708ULL)), "000000000807060504030201");
}

PLAIN_TEST(xchachaPolyMatchesPublishedVector)
{
    // draft-irtf-cfrg-xchacha, appendix A.3.1.
    const Key key = keyFromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    // 24 bytes, twice the length of the plain ChaCha20-Poly1305 nonce above.
    Crypto::ExtendedNonce nonce;
    const Bytes nonceBytes = fromHex("404142434445464748494a4b4c4d4e4f5051525354555657");
    std::copy(nonceBytes.begin(), nonceBytes.end(), nonce.begin());
    const Bytes ad = fromHex("50515253c0c1c2c3c4c5c6c7");
    const std::string expected =
        "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3"
        "a82f4eda7e39ae64c6708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2b"
        "c369488f76b2383565d3fff921f9664c97637da9768812f615c68b13b52e"
        "c0875924c1c7987947deafd8780acf49";
    const Bytes sealed = Crypto::sealExtended(key, nonce, text(rfc8439Plaintext), ad);
    CHECK_EQUAL(hexOf(sealed), expected);
    CHECK(Crypto::openExtended(key, nonce, sealed, ad));
    // XChaCha20 derives a subkey from the first 16 nonce bytes and uses the last 8 in the inner
    // nonce. Changing byte 23 shows that this tail counts too.
    nonce[23] ^= 1;
    CHECK(!Crypto::openExtended(key, nonce, sealed, ad));
}

PLAIN_TEST(x25519MatchesRfc7748)
{
    const Key alice =
        keyFromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const Key bob = keyFromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    CHECK_EQUAL(hexOf(Crypto::publicKey(alice)),
                "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    CHECK_EQUAL(hexOf(Crypto::publicKey(bob)),
                "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    // Bob's public key is derived here as well, so this line depends on publicKey() as much as on
    // dh(); the checks above tell which of them broke.
    const auto shared = Crypto::dh(alice, Crypto::publicKey(bob));
    CHECK(shared);
    CHECK_EQUAL(hexOf(*shared), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    // A low-order point gives an all-zero secret, which is refused.
    CHECK(!Crypto::dh(alice, Key{}));
}

PLAIN_TEST(hmacKnownAnswers)
{
    // The HMAC block of BLAKE2s is 64 bytes. A 32-byte key is padded with zeros to that size,
    // while the 80-byte key is too long and is replaced by its hash, so the two rows take
    // different paths.
    const KnownAnswer answers[] = {
        {"32-byte key", sequence(32, 0), Bytes{'W', 'i', 'r', 'e', 'G', 'u', 'a', 'r', 'd'},
         "5415924543576b3f5ee867c94e1aab70586d33b32fae3fccd2c635b3e1d7198d"},
        {"key longer than a block is hashed first", Bytes(80, 0xaa), Bytes{'a', 'b', 'c'},
         "bfe46fdd1a31683a3d7b5a798b2f017a8ecb331ae3bf850d41f0c87a12c1346b"},
    };
    for (const KnownAnswer &answer : answers) {
        plaintest::Row row(answer.row);
        CHECK_EQUAL(hexOf(Kdf::hmac(answer.key, answer.input)), answer.expected);
    }
}

PLAIN_TEST(kdfKnownAnswers)
{
    Key chain{};
    const Bytes zeroToThirtyOne = sequence(32, 0);
    // The chain becomes 00 to 1f; derive2 below gets 20 to 3f as its input, so chain and input
    // share no byte and mixing them up changes the result.
    std::copy(zeroToThirtyOne.begin(), zeroToThirtyOne.end(), chain.begin());
    CHECK_EQUAL(hexOf(Kdf::derive1(chain, {})),
                "7a38c34bf2b8738d7374ca77c44ecb309a11d2b2528304fa86052c365e722624");

    // The order of the outputs is checked too: swapping two[0] and two[1] would fail both lines.
    const auto two = Kdf::derive2(chain, sequence(32, 0x20));
    CHECK_EQUAL(hexOf(two[0]), "6a96444e20e8d4c1cee974416acae1c10b3c92886010e54ed94dafb2c3b80ea0");
    CHECK_EQUAL(hexOf(two[1]), "57af120b0de7acbe7907ec149c5ae870a2dbb74232b65777ba4123f1f7f888f5");

    // Overwrites the whole chain with 40 to 5f, and the input is 60 to 7f. With the values used
    // for derive2, the first two outputs of an HKDF-style derivation would only repeat the ones
    // checked above.
    const Bytes fromForty = sequence(32, 0x40);
    std::copy(fromForty.begin(), fromForty.end(), chain.begin());
    const auto three = Kdf::derive3(chain, sequence(32, 0x60));
    CHECK_EQUAL(hexOf(three[0]),
                "0242e30c200da709a0d882a710ed69d23f8fd38566cc0e988fdb5df286fe099a");
    CHECK_EQUAL(hexOf(three[1]),
                "bc93ee5824599b8699ba008a223ac6ddeab93ece85a033958a18ec4aee1cd342");
    CHECK_EQUAL(hexOf(three[2]),
                "e05b08571efdb7865595989b1732d418e341fc742c14ec59cd568ff11b864306");
}

// Both ends of a handshake start from these two values. If one were wrong, two peers built from
// this code would still agree with each other but not with other WireGuard implementations, so
// fixed values are needed to notice it.
PLAIN_TEST(noiseConstantsHashToKnownValues)
{
    CHECK_EQUAL(hexOf(Handshake::initialChainingKey()),
                "60e26daef327efc02ec335e2a025d2d016eb4206f87277f52d38d1988b78cd36");
    CHECK_EQUAL(hexOf(Handshake::initialHash()),
                "2211b361081ac566691243db458ad5322d9c6c662293e8b70ee19c65ba079ef3");
}

PLAIN_TEST(tai64nIsWhitenedBigEndianLabel)
{
    using namespace std::chrono;
    // In hex, 1700000000 + 10 is 6553f10a, and 2^62 puts 40 in the top byte: 400000006553f10a. The
    // nanoseconds are 075bcd15, of which 07000000 remains. The cast is needed because the system
    // clock may tick more coarsely than a nanosecond; the cleared bits hide that difference.
    const system_clock::time_point instant{
        duration_cast<system_clock::duration>(seconds(1700000000) + nanoseconds(123456789))};
    // 2^62 + 10 + 1700000000 seconds; 123456789 ns with the low 24 bits cleared.
    CHECK_EQUAL(hexOf(Tai64n::fromTime(instant)), "400000006553f10a07000000");
}

PLAIN_TEST(tai64nNeverGoesBackwards)
{
    Tai64n::Stamp previous = Tai64n::now();
    for (int i = 0; i < 1000; ++i) {
        const Tai64n::Stamp next = Tai64n::now();
        // Equal stamps are allowed. With the low 24 bits cleared, a stamp moves in steps of 2^24
        // ns, about 16.8 ms, so calls in a quick loop often get the same one.
        CHECK(!(next < previous));
        previous = next;
    }
}

PLAIN_TEST(hexKeysDecodeOnlyWhenExact)
{
    // Both letter cases are accepted at exactly 64 digits. One digit fewer, one more, and a
    // non-hex last character at the right length must each be refused.
    const std::pair<std::string, bool> texts[] = {
        {std::string(64, 'a'), true},        {std::string(64, 'F'), true},
        {std::string(63, 'a'), false},       {std::string(65, 'a'), false},
        {std::string(63, 'a') + "g", false},
    };
    // Inside this loop the name text means the row's string and hides the helper function text().
    for (const auto &[text, valid] : texts) {
        plaintest::Row row(text);
        CHECK_EQUAL(Hex::decodeKey(text).has_value(), valid);
    }
}

PLAIN_TEST_MAIN
