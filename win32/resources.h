#pragma once
// Resource identifiers of Vestrano.ocx, shared by the .rc and the code.
#define VESTRANO_TYPELIB_RESOURCE 1
#define VESTRANO_BITMAP_VESTRANO 101
#define VESTRANO_BITMAP_VER1 102

#ifdef __cplusplus
namespace vestrano::win32 {
inline constexpr int kToolboxBitmapVestrano = VESTRANO_BITMAP_VESTRANO;
inline constexpr int kToolboxBitmapVer1 = VESTRANO_BITMAP_VER1;
}  // namespace vestrano::win32
#endif
