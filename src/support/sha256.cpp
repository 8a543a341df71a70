#include "support/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define CORVANE_SHA_EXTENSIONS 1
#endif

namespace support {

namespace {

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t Rotate(std::uint32_t value, int bits) {
  return (value >> bits) | (value << (32 - bits));
}

#ifdef CORVANE_SHA_EXTENSIONS
// Asked of the processor itself: not every compiler's builtin knows "sha".
bool HasShaExtensions() {
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_SSE4_1) == 0) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & (1u << 29)) != 0;  // SHA
  }();
  return has;
}

// One block by the SHA instructions. They keep the state as A, B, E, F and
// C, D, G, H, and take four words of the schedule, with their round
// constants added, two rounds at a time.
__attribute__((target("sha,sse4.1"))) void ExtensionBlock(std::uint32_t* state,
                                                          const unsigned char* block) {
  const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(state)), 0xB1);
  const __m128i efgh =
      _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<__m128i*>(state + 4)), 0x1B);
  __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
  const __m128i abefBefore = abef;
  const __m128i cdghBefore = cdgh;
  __m128i words[4];  // the schedule's last 16 words, four to an element
  for (int group = 0; group < 16; ++group) {
    __m128i& now = words[group & 3];
    if (group < 4) {
      now = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * group)),
                             bigEndian);
    } else {
      // now holds the words of four groups before, the one being replaced.
      const __m128i& last = words[(group + 3) & 3];
      const __m128i& before = words[(group + 2) & 3];
      now = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(now, words[(group + 1) & 3]),
                                               _mm_alignr_epi8(last, before, 4)),
                                 last);
    }
    __m128i rounds = _mm_add_epi32(
        now, _mm_loadu_si128(reinterpret_cast<const __m128i*>(RoundConstants.data() + 4 * group)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, rounds);
    rounds = _mm_shuffle_epi32(rounds, 0x0E);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, rounds);
  }
  abef = _mm_add_epi32(abef, abefBefore);
  cdgh = _mm_add_epi32(cdgh, cdghBefore);
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

}  // namespace

Sha256::Sha256(Rounds rounds)
#ifdef CORVANE_SHA_EXTENSIONS
    : Extensions_(rounds == Rounds::Fastest && HasShaExtensions()),
#else
    : Extensions_(false),
#endif
      State_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
}

void Sha256::Block(const unsigned char* block) {
#ifdef CORVANE_SHA_EXTENSIONS
  if (Extensions_) {
    ExtensionBlock(State_.data(), block);
    return;
  }
#endif
  // The message schedule kept as 16 words that roll, the rounds in the
  // forms with the fewest operations.
  std::array<std::uint32_t, 16> w{};
  for (std::size_t i = 0; i < 16; ++i) {
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  auto [a, b, c, d, e, f, g, h] = State_;
  for (std::size_t i = 0; i < 64; ++i) {
    if (i >= 16) {
      const std::uint32_t before = w[(i + 1) & 15];
      const std::uint32_t late = w[(i + 14) & 15];
      const std::uint32_t s0 = Rotate(before, 7) ^ Rotate(before, 18) ^ (before >> 3);
      const std::uint32_t s1 = Rotate(late, 17) ^ Rotate(late, 19) ^ (late >> 10);
      w[i & 15] += s0 + w[(i + 9) & 15] + s1;
    }
    const std::uint32_t first = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) +
                                (g ^ (e & (f ^ g))) + RoundConstants[i] + w[i & 15];
    const std::uint32_t second =
        (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) | (c & (a | b)));
    h = g;
    g = f;
    f = e;
    e = d + first;
    d = c;
    c = b;
    b = a;
    a = first + second;
  }
  const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, h};
  for (std::size_t i = 0; i < 8; ++i) State_[i] += add[i];
}

void Sha256::Add(std::span<const unsigned char> bytes) {
  Length_ += bytes.size();
  while (!bytes.empty()) {
    if (PendingSize_ == 0 && bytes.size() >= 64) {
      Block(bytes.data());
      bytes = bytes.subspan(64);
      continue;
    }
    const std::size_t take = std::min(bytes.size(), 64 - PendingSize_);
    std::memcpy(Pending_.data() + PendingSize_, bytes.data(), take);
    PendingSize_ += take;
    bytes = bytes.subspan(take);
    if (PendingSize_ == 64) {
      Block(Pending_.data());
      PendingSize_ = 0;
    }
  }
}

std::string Sha256::Finish() {
  const std::uint64_t bits = Length_ * 8;
  const unsigned char one = 0x80;
  Add({&one, 1});
  const unsigned char zero = 0;
  while (PendingSize_ != 56) Add({&zero, 1});
  std::array<unsigned char, 8> length{};
  for (std::size_t i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  Add(length);
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint32_t word : State_) {
    for (int shift = 28; shift >= 0; shift -= 4) text += Digits[(word >> shift) & 0xf];
  }
  return text;
}

std::string Sha256Text(std::span<const unsigned char> bytes) {
  Sha256 hash;
  hash.Add(bytes);
  return hash.Finish();
}

}  // namespace support
