// The digest that tells one build's files from another's: SHA-256 of the standard's examples,
// across the lengths where the padding takes one block or two.
#include "kit/formats/content_digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ContentDigest, GivesTheStandardsDigests) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: two blocks of padding
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        const vorx::Bytes bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(kit::content_digest(bytes), c.digest) << c.text.size() << " bytes";
    }
}

}  // namespace
