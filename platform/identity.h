#pragma once
// The one place where the GUIDs and ProgIDs stand. The build reads the quoted GUID texts of the
// VESTRANO_GUID_ lines to generate the type library's IDL: one #define per line, never change them.
#include <cstdint>

#include "platform/text.h"

#define VESTRANO_GUID_LIBID_XVESTRANO "60BB29C8-CF33-403E-968E-E113851F5FFF"
#define VESTRANO_GUID_CLSID_VESTRANO "0B017A70-9A5D-4F95-97BE-3CF2EF0A2A66"
#define VESTRANO_GUID_CLSID_VER1 "D2C9322A-7342-4373-9ACE-723411E538A4"
#define VESTRANO_GUID_IID_VESTRANO "BA6AD886-A391-4A3B-8D48-A10EF2A2E04A"
#define VESTRANO_GUID_IID_VER1 "393B9216-7D97-4D88-A169-EE67D543DD27"
#define VESTRANO_GUID_DIID_VESTRANO_EVENTS "C5E0E2B6-2AF3-428F-9AA3-C3B97CB3878A"
#define VESTRANO_GUID_DIID_VER1_EVENTS "E35C8934-5801-4443-AD26-D9EC90F65E46"
#define VESTRANO_GUID_CLSID_VARIABLE_ACCESS "C0E34ADF-B951-4163-9F45-3C5ABB2B5B42"
#define VESTRANO_GUID_IID_VARIABLE_ACCESS "6C3E1E65-89D0-4984-83CA-1BD2BA22451B"
#define VESTRANO_GUID_CLSID_ERROR_MESSAGE_SERVER "5851306F-32CC-11D4-8AEE-0020CB081F7A"
#define VESTRANO_GUID_IID_ERROR_MESSAGE_SERVER "21E63585-3301-11D4-8AEF-0020CB081F7A"
#define VESTRANO_GUID_CLSID_PATH_RESOLVER "133D1773-E8CD-11D1-BBA7-0060082BF884"
#define VESTRANO_GUID_IID_PATH_RESOLVER "133D1772-E8CD-11D1-BBA7-0060082BF884"

#define VESTRANO_PROGID_VESTRANO "Vestrano.Vestrano"
#define VESTRANO_PROGID_VER1 "Vestrano.Ver1"

namespace vestrano {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8]{};
  friend constexpr bool operator==(const Guid&, const Guid&) = default;
};

namespace detail {
consteval uint32_t hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  throw "not a hexadecimal digit";
}
consteval uint32_t hexAt(const char* s, int from, int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) v = v * 16 + hexDigit(s[from + i]);
  return v;
}
}  // namespace detail

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" at compile time; a malformed text does not compile.
consteval Guid parseGuid(const char (&s)[37]) {
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "not a GUID";
  Guid g;
  g.data1 = detail::hexAt(s, 0, 8);
  g.data2 = static_cast<uint16_t>(detail::hexAt(s, 9, 4));
  g.data3 = static_cast<uint16_t>(detail::hexAt(s, 14, 4));
  constexpr int kAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) g.data4[i] = static_cast<uint8_t>(detail::hexAt(s, kAt[i], 2));
  return g;
}

namespace identity {
inline constexpr Guid kLibXVestrano = parseGuid(VESTRANO_GUID_LIBID_XVESTRANO);
inline constexpr Guid kClsidVestrano = parseGuid(VESTRANO_GUID_CLSID_VESTRANO);
inline constexpr Guid kClsidVer1 = parseGuid(VESTRANO_GUID_CLSID_VER1);
inline constexpr Guid kIidVestrano = parseGuid(VESTRANO_GUID_IID_VESTRANO);
inline constexpr Guid kIidVer1 = parseGuid(VESTRANO_GUID_IID_VER1);
inline constexpr Guid kDiidVestranoEvents = parseGuid(VESTRANO_GUID_DIID_VESTRANO_EVENTS);
inline constexpr Guid kDiidVer1Events = parseGuid(VESTRANO_GUID_DIID_VER1_EVENTS);
inline constexpr Guid kClsidVariableAccess = parseGuid(VESTRANO_GUID_CLSID_VARIABLE_ACCESS);
inline constexpr Guid kIidVariableAccess = parseGuid(VESTRANO_GUID_IID_VARIABLE_ACCESS);
inline constexpr Guid kClsidErrorMessageServer = parseGuid(VESTRANO_GUID_CLSID_ERROR_MESSAGE_SERVER);
inline constexpr Guid kIidErrorMessageServer = parseGuid(VESTRANO_GUID_IID_ERROR_MESSAGE_SERVER);
inline constexpr Guid kClsidPathResolver = parseGuid(VESTRANO_GUID_CLSID_PATH_RESOLVER);
inline constexpr Guid kIidPathResolver = parseGuid(VESTRANO_GUID_IID_PATH_RESOLVER);

inline constexpr TextView kProgIdVestrano = u"" VESTRANO_PROGID_VESTRANO;
inline constexpr TextView kProgIdVer1 = u"" VESTRANO_PROGID_VER1;
}  // namespace identity

}  // namespace vestrano
