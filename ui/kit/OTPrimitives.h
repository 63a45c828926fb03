#pragma once
// The palette's first layer: every raw colour of the kit once, named for what
// it is. The kit's roles (OT.cpp: light and dark pairs; OTBlend.cpp: the
// blended look's fixed colours) name these and nothing else; widgets ask only
// for roles, never for these.

#include <cstdint>

namespace OT::tone {

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;
// Indigo, the accent, in the light look and then in the dark.
constexpr std::uint32_t indigo = 0x4F5BFF;
constexpr std::uint32_t indigoPressed = 0x3F4BF0;
constexpr std::uint32_t indigoInk = 0x3D49E6;
constexpr std::uint32_t nightIndigo = 0x5560F5;
constexpr std::uint32_t nightIndigoBright = 0x6B76FF;
constexpr std::uint32_t nightIndigoInk = 0x8A93FF;
constexpr std::uint32_t nightIndigoDeep = 0x4A56F0;
// Greys of the light look, lightest first; `ink` tints lines, washes and shadows.
constexpr std::uint32_t paper = 0xF4F5F7;
constexpr std::uint32_t mist = 0xEEF0F3;
constexpr std::uint32_t pewter = 0x80858F;
constexpr std::uint32_t slate = 0x5A5F6B;
constexpr std::uint32_t graphite = 0x14161B;
constexpr std::uint32_t ink = 0x111318;
// Greys of the dark look, darkest first.
constexpr std::uint32_t night = 0x0E0F12;
constexpr std::uint32_t nightSunken = 0x111216;
constexpr std::uint32_t nightPanel = 0x15171B;
constexpr std::uint32_t nightRaised = 0x1B1D22;
constexpr std::uint32_t nightFaint = 0x6C707A;
constexpr std::uint32_t nightMuted = 0xA2A6B0;
constexpr std::uint32_t snow = 0xEDEEF1;
// Status hues: a mark, a darker ink for text on light washes, and the
// brighter one both serve in the dark look.
constexpr std::uint32_t green = 0x17A06A;
constexpr std::uint32_t greenInk = 0x0F7A50;
constexpr std::uint32_t nightGreen = 0x35C08A;
constexpr std::uint32_t amber = 0xC98A12;
constexpr std::uint32_t amberInk = 0x96650A;
constexpr std::uint32_t nightAmber = 0xE3A93B;
constexpr std::uint32_t red = 0xE0464F;
constexpr std::uint32_t redInk = 0xC8323C;
constexpr std::uint32_t nightRed = 0xF0626A;
constexpr std::uint32_t recordRed = 0xFF3B30;
// The blended look's own, the same in light and dark: its near-black
// inks, pale texts and accent hues, and the hues of its backdrop's pools.
constexpr std::uint32_t abyss = 0x07080D;
constexpr std::uint32_t dusk = 0x10121C;
constexpr std::uint32_t frost = 0xF4F5F8;
constexpr std::uint32_t haze = 0xB9BDCA;
constexpr std::uint32_t pearl = 0xD5D8E2;
constexpr std::uint32_t lilac = 0xC9CEFF;
constexpr std::uint32_t mint = 0x7CF5C0;
constexpr std::uint32_t honey = 0xF5B84A;
constexpr std::uint32_t poolIndigo = 0x4C58F0;
constexpr std::uint32_t poolViolet = 0x8A5CF6;
constexpr std::uint32_t poolTeal = 0x1F9AA8;

}  // namespace OT::tone
