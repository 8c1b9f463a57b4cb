/*
 * Checks that GUID text is parsed into its binary fields, that malformed text is refused, and that
 * the identity constants are distinct where they must be. The parser is tried on a known value
 * first, since the constants are compared in the form it produces.
 */
#include "platform/identity.h"

#include <gtest/gtest.h>

namespace vestrano {
namespace {

TEST(Identity, ParsesTheRegistryFormIntoTheBinaryLayout) {
  // constexpr makes the compiler do the parsing, so this also proves that parseGuid works in
  // constant expressions.
  constexpr Guid g = parseGuid("5851306F-32CC-11D4-8AEE-0020CB081F7A");
  EXPECT_EQ(g.data1, 0x5851306Fu);
  EXPECT_EQ(g.data2, 0x32CCu);
  EXPECT_EQ(g.data3, 0x11D4u);
  const uint8_t tail[8] = {0x8A, 0xEE, 0x00, 0x20, 0xCB, 0x08, 0x1F, 0x7A};
  // The last two groups are stored byte by byte in the order written, while the first three are
  // read as whole integers.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(g.data4[i], tail[i]) << i;
  EXPECT_EQ(parseGuid("5851306f-32cc-11d4-8aee-0020cb081f7a"), g);
  EXPECT_EQ(identity::kClsidErrorMessageServer, g);
}

TEST(Identity, RejectsTextsThatAreNotGuids) {
  // Apart from the empty text, these entries break one rule apiece: braces, a digit too few, a
  // digit too many, a moved hyphen with the length still 36, a letter that is not hexadecimal, and
  // a space for a hyphen.
  const char* bad[] = {
      "",
      "{5851306F-32CC-11D4-8AEE-0020CB081F7A}",
      "5851306F-32CC-11D4-8AEE-0020CB081F7",
      "5851306F-32CC-11D4-8AEE-0020CB081F7AB",
      "5851306F32CC-11D4-8AEE-0020CB081F7A-",
      "5851306G-32CC-11D4-8AEE-0020CB081F7A",
      "5851306F-32CC-11D4-8AEE 0020CB081F7A",
  };
  for (const char* text : bad) EXPECT_FALSE(isGuidText(text)) << text;
  EXPECT_TRUE(isGuidText(identity::kLibXVestranoText));
}

TEST(Identity, TheRuntimesInterfacesAndClassesDiffer) {
  // Each pair shares a vendor tail; a slip in copying would make them equal.
  EXPECT_NE(identity::kClsidPathResolver, identity::kIidPathResolver);
  EXPECT_NE(identity::kClsidErrorMessageServer, identity::kIidErrorMessageServer);
  EXPECT_NE(identity::kClsidVariableAccess, identity::kIidVariableAccess);
  EXPECT_EQ(identity::kIidPathResolver.data1, 0x133D1772u);
  EXPECT_EQ(identity::kProgIdVestrano, u"Vestrano.Vestrano");
  EXPECT_EQ(identity::kProgIdVer1, u"Vestrano.Ver1");
}

}  // namespace
}  // namespace vestrano
