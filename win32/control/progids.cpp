#include "win32/control/progids.h"

#include "page/vestrano.h"
#include "win32/com.h"

namespace vestrano::win32 {

namespace {

struct Row {
  ControlKind kind;
  TextView key;
  TextView progId;
};
// VESTRANO_PROGID_VER1 must be a string literal, since the u prefix before it applies by
// concatenation.
constexpr Row kRows[] = {
    {ControlKind::VWSIndex, u"VWSIndex", u"VWSLanguageLib.VWSIndex"},
    {ControlKind::VWSLangSelect, u"VWSLangSelect", u"VWSLanguageLib.VWSLangSelect"},
    {ControlKind::VWSPicBox, u"VWSPicBox", u"VisiWinStudioLib.VWSPicBox"},
    {ControlKind::VWSBar, u"VWSBar", u"VisiWinStudioLib.VWSBar"},
    {ControlKind::Header, u"Header", u"BrenholtHeader.Header"},
    {ControlKind::Footer, u"Fußzeile", u"BrenholtFußzeile.Fußzeile"},
    {ControlKind::Ver1, u"Ver1", u"" VESTRANO_PROGID_VER1},
    {ControlKind::Ver2, u"Ver2", u"VestranoVer2.Ver2"},
};

const Row* rowOf(ControlKind kind) noexcept {
  for (const Row& r : kRows)
    if (r.kind == kind) return &r;
  return nullptr;
}

}  // namespace

TextView classKeyOf(ControlKind kind) noexcept {
  const Row* r = rowOf(kind);
  return r ? r->key : TextView();
}

TextView defaultProgIdOf(ControlKind kind) noexcept {
  const Row* r = rowOf(kind);
  return r ? r->progId : TextView();
}

Text progIdOf(ControlKind kind, const Text& settings) {
  const Row* r = rowOf(kind);
  if (!r) return Text();
  // The W function reads an ANSI file in the system's code page and a UTF-16 file as it is.
  wchar_t buffer[256];
  const Text key(r->key);
  const DWORD n = GetPrivateProfileStringW(wide(Text(kProgIdSection)), wide(key), L"", buffer,
                                           static_cast<DWORD>(std::size(buffer)), wide(settings));
  // n counts the characters read; with none, the row's own ProgID is used.
  return n > 0 ? fromWide(buffer, n) : Text(r->progId);
}

Text licenceKeyOf(ControlKind kind, const Text& settings) {
  const Row* r = rowOf(kind);
  if (!r) return Text();
  wchar_t buffer[512];
  const Text key(r->key);
  const DWORD n = GetPrivateProfileStringW(wide(Text(kLicenceSection)), wide(key), L"", buffer,
                                           static_cast<DWORD>(std::size(buffer)), wide(settings));
  return fromWide(buffer, n);
}

int16_t serviceStufeOf(const Text& settings) {
  constexpr int16_t kDefault = PageSettings::kDefaultServiceStufe;
  const UINT v = GetPrivateProfileIntW(L"Page", L"ServiceStufe", kDefault, wide(settings));
  // Only 0 to 9 is accepted: 12 falls back to kDefault rather than being cut to 9.
  return v <= 9 ? static_cast<int16_t>(v) : kDefault;
}

Text settingsFileBeside(HMODULE module) {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
  // A return equal to the buffer size means a truncated path, which could name the wrong folder,
  // so the result is empty.
  if (n == 0 || n >= std::size(path)) return Text();
  Text p = fromWide(path, n);
  const size_t slash = p.find_last_of(u"\\/");
  // The slash itself is kept: one at position 6 leaves 7 characters before the file name.
  return p.substr(0, slash == Text::npos ? 0 : slash + 1) + Text(kSettingsFile);
}

}  // namespace vestrano::win32
