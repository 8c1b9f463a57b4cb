#pragma once
// What the library relies on of the VisiWin runtime: its process variables and control members.
#include "platform/object.h"

namespace vestrano::visiwin {

// Type names the controls report.
inline constexpr TextView kIndexType = u"VWSIndex";
inline constexpr TextView kLangSelectType = u"VWSLangSelect";
inline constexpr TextView kPicBoxType = u"VWSPicBox";
inline constexpr TextView kBarType = u"VWSBar";

// VWSIndex: the displayed text (or text key).
inline constexpr DispId kText = 28;
// VWSPicBox and VWSBar: layout mode, 1 = small layout for an 800-pixel screen, 2 = large layout.
inline constexpr DispId kLayoutMode = 4;
// VWSBar: the process variable the bar reads and draws by itself.
inline constexpr DispId kVariable = 7;

inline constexpr int16_t kSmallLayout = 1;
inline constexpr int16_t kLargeLayout = 2;

}  // namespace vestrano::visiwin

namespace vestrano::variable {
inline constexpr TextView kOcxName = u"Ch-1.intern<.ocxname>";
inline constexpr TextView kPasswort = u"Ch-1.intern<.passwort>";
inline constexpr TextView kAufloesung = u"parameter<.aufloesung>";
inline constexpr TextView kArabisch = u"Ch-1.param_client<.arabisch>";
inline constexpr TextView kTemp = u"Ch1.T_diagnose2<.mb_temp_ist>";
inline constexpr TextView kFan = u"Ch1.T_diagnose2<.mb_fan_ist>";
inline constexpr TextView kVolt = u"Ch1.T_diagnose2<.mb_volt_ist>";
inline constexpr TextView kBatt = u"Ch1.T_diagnose2<.mb_batt_ist>";
inline constexpr TextView kSchalt = u"Ch1.T_diagnose2<.mb_schalt_ist>";
inline constexpr TextView kAccuCapacity = u"Ch1.T_diagnose<.mb_accu_capacity>";
}  // namespace vestrano::variable
