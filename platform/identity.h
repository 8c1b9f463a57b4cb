#pragma once
// The one place where the GUIDs and ProgIDs stand. The build reads the GUID texts from the
// #define lines below with a regular expression to write the IDL, so keep one #define per line:
// name VESTRANO_GUID_<WHAT>, value a quoted 36-character GUID text.
//
// Our own GUIDs were generated once and never change again: stored HMI projects refer to them.
#include <cstdint>
#include <string_view>

#include "platform/text.h"

// Type library XVestrano, version 1.0.
#define VESTRANO_GUID_LIBID_XVESTRANO "60BB29C8-CF33-403E-968E-E113851F5FFF"
// Coclass Vestrano, the page.
#define VESTRANO_GUID_CLSID_VESTRANO "0B017A70-9A5D-4F95-97BE-3CF2EF0A2A66"
// Coclass Ver1, the panel.
#define VESTRANO_GUID_CLSID_VER1 "D2C9322A-7342-4373-9ACE-723411E538A4"
// Dual interface _Vestrano.
#define VESTRANO_GUID_IID_VESTRANO "BA6AD886-A391-4A3B-8D48-A10EF2A2E04A"
// Dual interface _Ver1.
#define VESTRANO_GUID_IID_VER1 "393B9216-7D97-4D88-A169-EE67D543DD27"
// Dispinterface __Vestrano, the page's events.
#define VESTRANO_GUID_DIID_VESTRANO_EVENTS "C5E0E2B6-2AF3-428F-9AA3-C3B97CB3878A"
// Dispinterface __Ver1, the panel's events.
#define VESTRANO_GUID_DIID_VER1_EVENTS "E35C8934-5801-4443-AD26-D9EC90F65E46"

// The runtime's objects, as the runtime registers them.
#define VESTRANO_GUID_CLSID_VARIABLE_ACCESS "C0E34ADF-B951-4163-9F45-3C5ABB2B5B42"
#define VESTRANO_GUID_IID_VARIABLE_ACCESS "6C3E1E65-89D0-4984-83CA-1BD2BA22451B"
#define VESTRANO_GUID_CLSID_ERROR_MESSAGE_SERVER "5851306F-32CC-11D4-8AEE-0020CB081F7A"
#define VESTRANO_GUID_IID_ERROR_MESSAGE_SERVER "21E63585-3301-11D4-8AEF-0020CB081F7A"
#define VESTRANO_GUID_CLSID_PATH_RESOLVER "133D1773-E8CD-11D1-BBA7-0060082BF884"
#define VESTRANO_GUID_IID_PATH_RESOLVER "133D1772-E8CD-11D1-BBA7-0060082BF884"

#define VESTRANO_PROGID_VESTRANO "Vestrano.Vestrano"
#define VESTRANO_PROGID_VER1 "Vestrano.Ver1"

namespace vestrano {

// The binary layout of a GUID, without any platform header.
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  friend constexpr bool operator==(const Guid&, const Guid&) = default;
};

namespace identity_detail {

constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr bool isDashPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

constexpr uint64_t hexValue(std::string_view text, size_t from, size_t count) {
  uint64_t v = 0;
  for (size_t i = from; i < from + count; ++i) v = v * 16 + static_cast<uint64_t>(hexDigit(text[i]));
  return v;
}

}  // namespace identity_detail

// The registry form without braces: 8-4-4-4-12 hexadecimal digits.
constexpr bool isGuidText(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash = identity_detail::isDashPosition(i);
    if (dash != (text[i] == '-')) return false;
    if (!dash && identity_detail::hexDigit(text[i]) < 0) return false;
  }
  return true;
}

// Only for well-formed texts; the identity table below is checked at compile time.
constexpr Guid parseGuid(std::string_view text) {
  using identity_detail::hexValue;
  Guid g;
  g.data1 = static_cast<uint32_t>(hexValue(text, 0, 8));
  g.data2 = static_cast<uint16_t>(hexValue(text, 9, 4));
  g.data3 = static_cast<uint16_t>(hexValue(text, 14, 4));
  g.data4[0] = static_cast<uint8_t>(hexValue(text, 19, 2));
  g.data4[1] = static_cast<uint8_t>(hexValue(text, 21, 2));
  for (size_t i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8_t>(hexValue(text, 24 + 2 * i, 2));
  return g;
}

namespace identity {

// The GUIDs as texts (registry form, no braces) and parsed.
#define VESTRANO_IDENTITY_ENTRY(name, macro)                        \
  inline constexpr std::string_view name##Text = macro;             \
  static_assert(isGuidText(name##Text), "malformed GUID: " #macro); \
  inline constexpr Guid name = parseGuid(name##Text);

VESTRANO_IDENTITY_ENTRY(kLibXVestrano, VESTRANO_GUID_LIBID_XVESTRANO)
VESTRANO_IDENTITY_ENTRY(kClsidVestrano, VESTRANO_GUID_CLSID_VESTRANO)
VESTRANO_IDENTITY_ENTRY(kClsidVer1, VESTRANO_GUID_CLSID_VER1)
VESTRANO_IDENTITY_ENTRY(kIidVestrano, VESTRANO_GUID_IID_VESTRANO)
VESTRANO_IDENTITY_ENTRY(kIidVer1, VESTRANO_GUID_IID_VER1)
VESTRANO_IDENTITY_ENTRY(kDiidVestranoEvents, VESTRANO_GUID_DIID_VESTRANO_EVENTS)
VESTRANO_IDENTITY_ENTRY(kDiidVer1Events, VESTRANO_GUID_DIID_VER1_EVENTS)
VESTRANO_IDENTITY_ENTRY(kClsidVariableAccess, VESTRANO_GUID_CLSID_VARIABLE_ACCESS)
VESTRANO_IDENTITY_ENTRY(kIidVariableAccess, VESTRANO_GUID_IID_VARIABLE_ACCESS)
VESTRANO_IDENTITY_ENTRY(kClsidErrorMessageServer, VESTRANO_GUID_CLSID_ERROR_MESSAGE_SERVER)
VESTRANO_IDENTITY_ENTRY(kIidErrorMessageServer, VESTRANO_GUID_IID_ERROR_MESSAGE_SERVER)
VESTRANO_IDENTITY_ENTRY(kClsidPathResolver, VESTRANO_GUID_CLSID_PATH_RESOLVER)
VESTRANO_IDENTITY_ENTRY(kIidPathResolver, VESTRANO_GUID_IID_PATH_RESOLVER)

#undef VESTRANO_IDENTITY_ENTRY

// The literal u"" prefix widens the ProgID macro to UTF-16 text.
inline constexpr TextView kProgIdVestrano = u"" VESTRANO_PROGID_VESTRANO;
inline constexpr TextView kProgIdVer1 = u"" VESTRANO_PROGID_VER1;

}  // namespace identity
}  // namespace vestrano
