// The lookup tables of the Rijndael engine, computed at compile time from the field arithmetic of
// GF(2^8) with the AES polynomial, so that no table is typed in by hand.
#pragma once

#include <array>
#include <cstdint>

namespace bw::rijndael {

struct Tables {
  std::array<std::uint8_t, 256> S{};   // S-box
  std::array<std::uint8_t, 256> Si{};  // inverse S-box
  // Combined SubBytes/MixColumns rows for encryption, one per row of the state.
  std::array<std::array<std::uint32_t, 256>, 4> Te{};
  // Combined InvSubBytes/InvMixColumns rows for decryption.
  std::array<std::array<std::uint32_t, 256>, 4> Td{};
  // InvMixColumns alone, for turning encryption round keys into decryption round keys.
  std::array<std::array<std::uint32_t, 256>, 4> U{};
};

constexpr std::uint8_t XTime(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

constexpr std::uint8_t Mul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return r;
}

constexpr std::uint32_t RotR(std::uint32_t w, int bits) {
  return bits == 0 ? w : (w >> bits) | (w << (32 - bits));
}

constexpr std::uint32_t Column(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) | b3;
}

constexpr Tables MakeTables() {
  Tables t;
  // Powers of the generator 3 give logarithms, and with them the multiplicative inverses.
  std::array<std::uint8_t, 256> exp{};
  std::array<std::uint8_t, 256> log{};
  std::uint8_t p = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = p;
    log[p] = static_cast<std::uint8_t>(i);
    p = static_cast<std::uint8_t>(p ^ XTime(p));
  }
  for (int x = 0; x < 256; ++x) {
    std::uint8_t inv = x == 0 ? 0 : exp[(255 - log[x]) % 255];
    std::uint8_t s = inv;
    for (int r = 1; r <= 4; ++r) s ^= static_cast<std::uint8_t>((inv << r) | (inv >> (8 - r)));
    s ^= 0x63;
    t.S[x] = s;
    t.Si[s] = static_cast<std::uint8_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t s = t.S[x];
    const std::uint8_t si = t.Si[x];
    const std::uint8_t b = static_cast<std::uint8_t>(x);
    const std::uint32_t te = Column(Mul(s, 2), s, s, Mul(s, 3));
    const std::uint32_t td = Column(Mul(si, 14), Mul(si, 9), Mul(si, 13), Mul(si, 11));
    const std::uint32_t u = Column(Mul(b, 14), Mul(b, 9), Mul(b, 13), Mul(b, 11));
    for (int row = 0; row < 4; ++row) {
      t.Te[row][x] = RotR(te, 8 * row);
      t.Td[row][x] = RotR(td, 8 * row);
      t.U[row][x] = RotR(u, 8 * row);
    }
  }
  return t;
}

inline constexpr Tables kTables = MakeTables();

}  // namespace bw::rijndael
