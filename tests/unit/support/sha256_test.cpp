#include "support/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace support {
namespace {

std::span<const unsigned char> Bytes(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The digest of `text` by the rounds asked for.
std::string DigestOf(const std::string& text, Sha256::Rounds rounds) {
  Sha256 hash(rounds);
  hash.Add(Bytes(text));
  return hash.Finish();
}

// The digests sha256sum prints, for lengths about the block's and the
// padding's edges (55, 56, 64 bytes), by the processor's instructions
// where it has them and by the plain rounds.
TEST(Sha256, DigestsAreThoseOfTheStandard) {
  const struct {
    std::string Text;
    const char* Digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto& c : cases) {
    for (const Sha256::Rounds rounds : {Sha256::Rounds::Fastest, Sha256::Rounds::Plain}) {
      EXPECT_EQ(DigestOf(c.Text, rounds), c.Digest)
          << c.Text.size() << (rounds == Sha256::Rounds::Plain ? " plain" : "");
    }
  }
  // Many blocks, of every byte value.
  std::string all;
  for (int i = 0; i < 100000; ++i) all += static_cast<char>(i * 131 + i / 256);
  EXPECT_EQ(DigestOf(all, Sha256::Rounds::Fastest), DigestOf(all, Sha256::Rounds::Plain));
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 7);
  for (const std::size_t cut :
       {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{200}}) {
    Sha256 hash;
    hash.Add(Bytes(text.substr(0, cut)));
    hash.Add(Bytes(text.substr(cut)));
    EXPECT_EQ(hash.Finish(), Sha256Text(Bytes(text))) << cut;
  }
}

}  // namespace
}  // namespace support
