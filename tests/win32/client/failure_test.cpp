// Every operation of the doubles made to fail in turn: the report the logic prescribes, never a
// crash; and the table from HRESULTs and EXCEPINFO to the logic's numbers.
#include <olectl.h>

#include "tests/win32/client/client.h"
#include "win32/bridge.h"
#include "win32/hresult.h"

namespace vestrano::win32::test {
namespace {

constexpr DISPID kBildShow = 0x68030005, kDatenLesen = 0x68030004;
const HRESULT kControlError = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 1234);

TEST_CASE("failure", "each failing operation is reported with its number and the double's text") {
  struct Case {
    const wchar_t* operation;
    DISPID property;
    const wchar_t* report;  // what the first report must contain; nullptr: no report can be made
  };
  const Case cases[] = {
      {L"read", kDatenLesen,
       L"(&R8 1234, &BSTR \"Double: read failed\", &BSTR \"VestranoDoubles\", &BSTR \"WerteLesen\""},
      {L"VariableAccess", kDatenLesen,
       L"(&R8 1234, &BSTR \"Application-defined or object-defined error 1234\""},
      {L"map", kBildShow, nullptr},
      {L"PathResolver", kBildShow, nullptr},
      {L"ErrorMessageServer", kDatenLesen, nullptr},
      {L"ErrMessage", kDatenLesen, L"(&R8 1001"},
  };
  for (const Case& c : cases) {
    doubles().reset();
    doubles().setProject(setup().project.c_str());
    doubles().fail(c.operation, kControlError);
    MessageBoxCatcher boxes;
    {
      ComPtr<IDispatch> ver1 = createByProgId(L"Vestrano.Ver1");
      // The property call itself never fails towards the caller.
      CHECK_HR(putProperty(ver1.get(), c.property, boolean(true)), S_OK);
      CHECK_HR(putProperty(ver1.get(), c.property, boolean(true)), S_OK);
    }
    const auto reports = linesStarting(L"ErrorMessageServer.ErrMessage");
    if (c.report) {
      CHECK(!reports.empty());
      if (!reports.empty() && reports[0].find(c.report) == std::wstring::npos)
        fail(__FILE__, __LINE__, "report for " + show(c.operation) + ": " + show(reports[0]));
    } else if (c.property == kBildShow) {
      // The picture loader tells nobody but the operator, and only with a mapped path.
      CHECK(reports.empty());
      CHECK(boxes.boxes().empty());
    } else {
      CHECK(reports.empty());
      // A server that cannot be made is asked for again by the next report.
      CHECK(linesStarting(L"create ErrorMessageServer").size() > 1);
    }
    CHECK_HR(canUnloadNow(), S_OK);
  }
}

TEST_CASE("failure", "HRESULTs and EXCEPINFO become the logic's numbers and texts") {
  struct Case {
    HRESULT hr;
    int32_t number;
  };
  const Case cases[] = {
      {DISP_E_MEMBERNOTFOUND, 438},
      {DISP_E_UNKNOWNNAME, 438},
      {REGDB_E_CLASSNOTREG, 429},
      {CO_E_CLASSSTRING, 429},
      {DISP_E_TYPEMISMATCH, 13},
      {DISP_E_OVERFLOW, 6},
      {DISP_E_BADPARAMCOUNT, 450},
      {DISP_E_PARAMNOTOPTIONAL, 449},
      {E_OUTOFMEMORY, 7},
      {E_INVALIDARG, 5},
      {CTL_E_INVALIDPICTURE, 481},
      {kControlError, 1234},
      {E_FAIL, static_cast<int32_t>(E_FAIL)},
  };
  for (const Case& c : cases) {
    const Failure f = failureOf(c.hr);
    if (f.number() != c.number)
      fail(__FILE__, __LINE__, "number of " + show(static_cast<long>(c.hr)) + ": " + show(f.number()));
    // And back: a failure leaves a COM method as the HRESULT it came from.
    if (c.hr != DISP_E_UNKNOWNNAME && c.hr != CO_E_CLASSSTRING) CHECK_HR(hresultOf(f), c.hr);
  }
  CHECK(failureOf(E_FAIL).description() == u"Automation error");
  CHECK(failureOf(DISP_E_TYPEMISMATCH).description() == u"Type mismatch");

  EXCEPINFO info{};
  info.scode = kControlError;
  info.bstrDescription = SysAllocString(L"The control's text");
  info.bstrSource = SysAllocString(L"Sibling");
  const Failure f = failureOf(DISP_E_EXCEPTION, info);
  CHECK_EQ(f.number(), 1234);
  CHECK(f.description() == u"The control's text");
  CHECK(f.source() == u"Sibling");
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrSource);
  EXCEPINFO coded{};
  coded.wCode = 1001;
  CHECK_EQ(failureOf(DISP_E_EXCEPTION, coded).number(), 1001);
}

// A logic object handed to COM and called back through IDispatch, and a COM object called by the
// logic: values of any automation type, by-reference arguments written back.
class Recorder final : public Object {
 public:
  Text typeName() const override { return u"Recorder"; }
  Variant get(TextView name, const Args&) override {
    if (equalsNoCase(name, u"Value")) return value;
    throwNoSuchMember();
  }
  void put(TextView name, const Variant& v, const Args&) override {
    if (!equalsNoCase(name, u"Value")) throwNoSuchMember();
    value = v;
  }
  Variant invoke(TextView name, Args& args) override {
    if (!equalsNoCase(name, u"Twice")) throwNoSuchMember();
    Variant* target = args.at(0).referent();
    if (!target) throw Failure::of(err::kTypeMismatch);
    *target = Variant::integer(static_cast<int16_t>(target->toInteger() * 2));
    return Variant::text(u"done");
  }
  Variant value;
};

// The bridge's wrapper of a logic object, handed out as an automation value and copied by its
// receiver, keeps the server loaded until the receiver lets go. The server code here is the
// client's own copy, so that its count is of the wrappers made here.
TEST_CASE("failure", "a wrapper of the logic's objects keeps the server until its last release") {
  CHECK_HR(DllCanUnloadNow(), S_OK);
  auto recorder = std::make_shared<Recorder>();
  VARIANT handed;
  toVariant(Variant::object(recorder), handed);
  CHECK_EQ(handed.vt, VT_DISPATCH);
  VARIANT kept;
  VariantInit(&kept);
  CHECK_HR(VariantCopy(&kept, &handed), S_OK);
  VariantClear(&handed);
  recorder.reset();  // the logic let go; the receiver has the only reference
  CHECK_HR(DllCanUnloadNow(), S_FALSE);
  // Still whole: the receiver calls it.
  const DISPID value = idOfName(kept.pdispVal, L"Value");
  CHECK(value != DISPID_UNKNOWN);
  VariantClear(&kept);
  CHECK_HR(DllCanUnloadNow(), S_OK);
}

TEST_CASE("failure", "the bridge both ways: any automation type, write-back, failures as EXCEPINFO") {
  auto recorder = std::make_shared<Recorder>();
  ComPtr<IDispatch> d = dispatchOf(recorder);
  const DISPID value = idOfName(d.get(), L"VALUE");
  struct Case {
    VARIANT in;
    Variant expected;
  };
  VARIANT cy;
  VariantInit(&cy);
  cy.vt = VT_CY;
  cy.cyVal.int64 = 25000;  // 2.5
  VARIANT ui1;
  VariantInit(&ui1);
  ui1.vt = VT_UI1;
  ui1.bVal = 200;
  VARIANT i8;
  VariantInit(&i8);
  i8.vt = VT_I8;
  i8.llVal = 70000;
  const Case cases[] = {{i2(-7), Variant::integer(-7)},
                        {boolean(true), Variant::booleanRaw(-1)},
                        {cy, Variant::dbl(2.5)},
                        {ui1, Variant::byte(200)},
                        {i8, Variant::longInt(70000)}};
  for (const Case& c : cases) {
    CHECK_HR(putProperty(d.get(), value, c.in), S_OK);
    CHECK(recorder->value == c.expected);
  }
  // What the logic has no tag for arrives as what it is, and no conversion takes it.
  VARIANT error;
  VariantInit(&error);
  error.vt = VT_ERROR;
  error.scode = DISP_E_PARAMNOTFOUND;
  CHECK_HR(putProperty(d.get(), value, error), S_OK);
  CHECK(recorder->value == Variant::error(DISP_E_PARAMNOTFOUND));
  VARIANT null;
  VariantInit(&null);
  null.vt = VT_NULL;
  CHECK_HR(putProperty(d.get(), value, null), S_OK);
  bool invalidUseOfNull = false;
  try {
    recorder->value.toInteger();
  } catch (const Failure& f) {
    invalidUseOfNull = f.number() == 94;
  }
  CHECK(invalidUseOfNull);

  // By reference: the callee's doubling reaches the caller's variable.
  short number = 21;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I2;
  ref.piVal = &number;
  VARIANT result;
  VariantInit(&result);
  CHECK_HR(invoke(d.get(), idOfName(d.get(), L"twice"), DISPATCH_METHOD, {ref}, &result), S_OK);
  CHECK_EQ(number, static_cast<short>(42));
  CHECK(result.vt == VT_BSTR && std::wstring(result.bstrVal) == L"done");
  VariantClear(&result);

  // The other way: the logic calls the wrapper through ComObject, by reference too.
  ComObject object(d);
  Variant five = Variant::integer(5);
  Args args{Variant::ref(five)};
  CHECK(object.invoke(u"Twice", args) == Variant::text(u"done"));
  CHECK(five == Variant::integer(10));
  bool missing = false;
  try {
    object.get(u"Nothing");
  } catch (const Failure& f) {
    missing = f.number() == 438;
  }
  CHECK(missing);
}

}  // namespace
}  // namespace vestrano::win32::test
