/*
 * Carries values and calls between the program's own Variant and object types and COM's VARIANT
 * and IDispatch, in both directions. Outgoing calls go through ComObject, whose named members
 * resolve an identifier with idOf and then share one call routine. Incoming calls reach a
 * CoreDispatch, which hands them to the logic object it wraps. fromVariant and toVariant convert
 * the values on both paths, and dispatchOf decides which COM face an object shows. By-reference
 * arguments are copied back after a successful call, and COM failures travel as C++ exceptions
 * until CoreDispatch turns them into an HRESULT.
 */
#include "win32/bridge.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

#include "platform/automation.h"
#include "win32/hresult.h"
#include "win32/screen.h"

namespace vestrano::win32 {

namespace {

[[noreturn]] void mismatch() { throw Failure::of(err::kTypeMismatch); }
void check(HRESULT hr) {
  if (FAILED(hr)) throw failureOf(hr);
}

// A by-reference argument: a holder VARIANT, and the argument pointing into it.
void byReference(VARIANT& holder, VARIANT& arg) {
  // arg only borrows the holder's storage, so the holder must outlive the call and is the one to
  // be cleared.
  VariantInit(&arg);
  switch (holder.vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_BOOL:
    case VT_UI1:
      arg.vt = static_cast<VARTYPE>(VT_BYREF | holder.vt);
      arg.byref = &holder.bVal;  // every member of the union starts here
      break;
    default:
      // Empty, Null, Error and object values go as a reference to the whole VARIANT, which lets
      // the callee change the type as well as the value.
      arg.vt = VT_BYREF | VT_VARIANT;
      arg.pvarVal = &holder;
  }
}

// The callee's value back into a by-reference argument of its own type.
void writeBack(const Variant& value, VARIANT& arg) {
  if (!(arg.vt & VT_BYREF)) return;
  VARIANT v;
  VariantInit(&v);
  // Converted before the caller's variable is touched, so a value that cannot be converted leaves
  // the old one in place.
  toVariant(value, v);
  if (arg.vt == (VT_BYREF | VT_VARIANT)) {
    VariantClear(arg.pvarVal);
    *arg.pvarVal = v;
    return;
  }
  const VARTYPE target = static_cast<VARTYPE>(arg.vt & ~VT_BYREF);
  // The caller's variable has a fixed type, so the value is made to fit: an Integer 7 for a VT_I4
  // variable becomes a VT_I4 7 before it is stored.
  const HRESULT hr = VariantChangeType(&v, &v, 0, target);
  if (FAILED(hr)) {
    VariantClear(&v);
    throw failureOf(hr);
  }
  if (target == VT_BSTR) {
    // The variable owns its old string, which has to be freed before the new one replaces it.
    SysFreeString(*arg.pbstrVal);
    *arg.pbstrVal = v.bstrVal;  // taken over: v is not cleared
    return;
  }
  // The types stored below own no memory, so v needs no clearing after the copy.
  switch (target) {
    case VT_I2:
      *arg.piVal = v.iVal;
      break;
    case VT_I4:
      *arg.plVal = v.lVal;
      break;
    case VT_R4:
      *arg.pfltVal = v.fltVal;
      break;
    case VT_R8:
      *arg.pdblVal = v.dblVal;
      break;
    case VT_BOOL:
      *arg.pboolVal = v.boolVal;
      break;
    case VT_UI1:
      *arg.pbVal = v.bVal;
      break;
    default:
      VariantClear(&v);
      mismatch();
  }
}

// A logic object served to COM: names get identifiers of their own, other identifiers are the
// object's dispatch identifiers.
class CoreDispatch final : public NamedDispatch {
 public:
  // The object is bound to the thread that creates it; GetIDsOfNames and Invoke refuse calls from
  // another one.
  explicit CoreDispatch(ObjectRef object) : object_(std::move(object)), thread_(GetCurrentThreadId()) {
    ++bridgeObjects();
  }
  ~CoreDispatch() { --bridgeObjects(); }

  bool answers(REFIID iid) const override { return iid == IID_IDispatch; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
    if (!names || !ids || count == 0) return E_INVALIDARG;
    return boundary([&] {
      // Only the member name is resolved. Further names would be those of arguments, which are
      // marked unknown and make the call return DISP_E_UNKNOWNNAME, although ids[0] is still
      // filled in.
      for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
      const Text name = toUpper(fromWide(names[0], wcslen(names[0])));
      auto it = ids_.find(name);
      if (it == ids_.end()) {
        // Identifiers are handed out in order of first request, whatever the case: if Caption
        // comes first it gets 0x40000000, CAPTION gets the same, and the next new name gets
        // 0x40000001. The object is not asked whether it has the member, so an unknown name can
        // only show up in Invoke.
        it = ids_.emplace(name, kFirstNameId + static_cast<DISPID>(names_.size())).first;
        names_.push_back(fromWide(names[0], wcslen(names[0])));
      }
      ids[0] = it->second;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    });
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* exception, UINT*) override {
    if (GetCurrentThreadId() != thread_) return RPC_E_WRONG_THREAD;
    if (!params) return E_INVALIDARG;
    // No C++ exception may leave a COM method, so whatever is thrown becomes an HRESULT here.
    try {
      return invoke(id, flags, *params, result);
    } catch (const Failure& f) {
      return exceptionOf(f, exception);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return exceptionOf(Failure::of(err::kInternal), exception);
    }
  }

 private:
  static constexpr DISPID kFirstNameId = 0x40000000;

  HRESULT invoke(DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result) {
    // Arguments arrive last first. A by-reference one refers to a value of ours that goes back to
    // the caller's variable after the call.
    std::vector<Variant> values;
    // Reserving is required: Variant::ref refers to elements of values, and a reallocation during
    // the loop would leave those references dangling.
    values.reserve(params.cArgs);
    Args args;
    for (UINT i = params.cArgs; i-- > 0;) {
      values.push_back(fromVariant(params.rgvarg[i]));
      args.push_back(params.rgvarg[i].vt & VT_BYREF ? Variant::ref(values.back()) : values.back());
    }
    // An identifier outside the range handed out by GetIDsOfNames gives no name and is passed to
    // the object as a dispatch identifier.
    const Text* name = id >= kFirstNameId && static_cast<size_t>(id - kFirstNameId) < names_.size()
                           ? &names_[static_cast<size_t>(id - kFirstNameId)]
                           : nullptr;
    Variant out;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (args.empty()) return DISP_E_BADPARAMCOUNT;
      // The new property value arrives in rgvarg[0], which the reversal above has made the last
      // argument. Once it is removed, args holds only the indices.
      const Variant value = args.back();
      args.pop_back();
      const bool byReference = flags & DISPATCH_PROPERTYPUTREF;
      if (name) {
        byReference ? object_->putRef(*name, value, args) : object_->put(*name, value, args);
      } else {
        byReference ? object_->putRef(id, value, args) : object_->put(id, value, args);
      }
    } else if (name && !(flags & DISPATCH_PROPERTYGET)) {
      // A named call goes to invoke only when the caller does not also allow a property read. With
      // both flags set, as ComObject::get sends them, it goes to get.
      out = object_->invoke(*name, args);
    } else {
      out = name ? object_->get(*name, args) : object_->get(id, args);
    }
    // values is in call order and rgvarg is reversed: with three arguments rgvarg[0] belongs to
    // values[2]. If the object throws, this loop is not reached and the caller's variables stay as
    // they were.
    for (UINT i = 0; i < params.cArgs; ++i) writeBack(values[params.cArgs - 1 - i], params.rgvarg[i]);
    if (result) toVariant(out, *result);
    return S_OK;
  }

  ObjectRef object_;
  DWORD thread_;
  std::map<Text, DISPID> ids_;
  std::vector<Text> names_;
};

}  // namespace

std::atomic<long>& bridgeObjects() noexcept {
  static std::atomic<long> count{0};
  return count;
}

Variant fromVariant(const VARIANT& v) {
  // Handled by recursion, since the VARIANT referred to may hold any type, even another reference.
  if (v.vt == (VT_BYREF | VT_VARIANT)) {
    if (!v.pvarVal) mismatch();
    return fromVariant(*v.pvarVal);
  }
  if (v.vt & VT_BYREF) {
    VARIANT copy;
    VariantInit(&copy);
    // VariantCopyInd follows the reference and makes a copy that is owned here, so it is cleared
    // on both the normal and the failing path.
    check(VariantCopyInd(&copy, const_cast<VARIANT*>(&v)));
    Variant result;
    try {
      result = fromVariant(copy);
    } catch (...) {
      VariantClear(&copy);
      throw;
    }
    VariantClear(&copy);
    return result;
  }
  // Only the element type survives, not the contents: VT_ARRAY | VT_I4 is kept as an array of
  // VT_I4.
  if (v.vt & VT_ARRAY) return Variant::array(static_cast<uint16_t>(v.vt & VT_TYPEMASK));
  switch (v.vt) {
    case VT_EMPTY:
      return Variant();
    case VT_NULL:
      return Variant::null();
    case VT_I2:
      return Variant::integer(v.iVal);
    case VT_I4:
      return Variant::longInt(v.lVal);
    case VT_INT:
      return Variant::longInt(v.intVal);
    case VT_R4:
      return Variant::single(v.fltVal);
    case VT_R8:
      return Variant::dbl(v.dblVal);
    case VT_BSTR:
      return Variant::text(fromBstr(v.bstrVal));
    case VT_BOOL:
      // Passed on as the raw 16-bit number rather than reduced to true or false; toVariant reads
      // it back with rawBoolean.
      return Variant::booleanRaw(v.boolVal);
    case VT_UI1:
      return Variant::byte(v.bVal);
    case VT_I1:
      return automation::fromInt8(static_cast<int8_t>(v.cVal));
    case VT_UI2:
      return automation::fromUInt16(v.uiVal);
    case VT_UI4:
      return automation::fromUInt32(v.ulVal);
    case VT_UINT:
      return automation::fromUInt32(v.uintVal);
    case VT_I8:
      return automation::fromInt64(v.llVal);
    case VT_UI8:
      return automation::fromUInt64(v.ullVal);
    case VT_CY:
      // Currency is an integer scaled by 10000, so 1.5 arrives as 15000.
      return automation::fromCurrency(v.cyVal.int64);
    case VT_DATE:
      return automation::fromDate(v.date);
    case VT_DECIMAL:
      return automation::fromDecimal(
          {v.decVal.scale, (v.decVal.sign & DECIMAL_NEG) != 0, v.decVal.Hi32, v.decVal.Lo64});
    case VT_ERROR:
      return Variant::error(v.scode);
    case VT_DISPATCH:
      // A null pointer becomes an object value without an object, so no ComObject is built around
      // null here.
      return Variant::object(v.pdispVal ? std::make_shared<ComObject>(ComPtr<IDispatch>(v.pdispVal))
                                        : nullptr);
    case VT_UNKNOWN: {
      if (!v.punkVal) return Variant::object(nullptr);
      ComPtr<IDispatch> d;
      // Only objects that offer IDispatch can be called from here; others are kept as an unknown
      // value.
      if (FAILED(v.punkVal->QueryInterface(IID_IDispatch, d.outVoid()))) return Variant::unknown(VT_UNKNOWN);
      return Variant::object(std::make_shared<ComObject>(d));
    }
    default:
      return Variant::unknown(v.vt);  // records and anything else: no conversion takes it
  }
}

void toVariant(const Variant& value, VARIANT& out) {
  // The old content of out is overwritten without being cleared, so out must not own anything on
  // entry.
  VariantInit(&out);
  switch (value.type()) {
    case VarType::Empty:
      return;
    case VarType::Integer:
      out.vt = VT_I2;
      out.iVal = value.toInteger();
      return;
    case VarType::Long:
      out.vt = VT_I4;
      out.lVal = value.toLong();
      return;
    case VarType::Single:
      out.vt = VT_R4;
      out.fltVal = value.toSingle();
      return;
    case VarType::Double:
      out.vt = VT_R8;
      out.dblVal = value.toDouble();
      return;
    case VarType::String:
      // The type is set only after the string exists. If creating it throws, out is still VT_EMPTY
      // and can be cleared; the Object case follows the same order.
      out.bstrVal = Bstr(value.toText()).release();
      out.vt = VT_BSTR;
      return;
    case VarType::Boolean:
      out.vt = VT_BOOL;
      out.boolVal = value.rawBoolean();
      return;
    case VarType::Object:
      out.pdispVal = dispatchOf(value.toObject()).detach();
      out.vt = VT_DISPATCH;
      return;
    case VarType::Byte:
      out.vt = VT_UI1;
      out.bVal = value.toByte();
      return;
    case VarType::Null:
      out.vt = VT_NULL;
      return;
    case VarType::Error:
      out.vt = VT_ERROR;
      out.scode = value.errorCode();
      return;
    // Arrays and unknown values cannot go out to COM and end in a type mismatch.
    case VarType::Array:
    case VarType::Unknown:
      break;
  }
  mismatch();
}

Text ComObject::typeName() const {
  ComPtr<IProvideClassInfo> classInfo;
  ComPtr<ITypeInfo> info;
  // The class information comes first because it names the class itself; the type information of
  // the dispatch interface is the fallback. If neither yields a name, the result is Object.
  if (SUCCEEDED(dispatch_->QueryInterface(IID_IProvideClassInfo, classInfo.outVoid()))) {
    classInfo->GetClassInfo(info.out());
  }
  if (!info) dispatch_->GetTypeInfo(0, 0, info.out());
  Bstr name;
  if (!info || FAILED(info->GetDocumentation(MEMBERID_NIL, name.out(), nullptr, nullptr, nullptr)))
    return u"Object";
  Text t = fromBstr(name.get());
  // A default interface is named after its class with a leading underscore.
  if (!t.empty() && t[0] == u'_') t.erase(0, 1);
  return t;
}

DispId ComObject::idOf(TextView name) const {
  // knownCount_ counts all names ever stored, not the entries in use, so it is capped at the table
  // size before the search.
  const size_t known = std::min(knownCount_, kKnownIds);
  for (size_t i = 0; i < known; ++i)
    if (known_[i].name == name) return known_[i].id;
  // A view need not end in a zero, which GetIDsOfNames expects, hence the copy. It then moves into
  // the table, which is reached only when the lookup succeeds.
  Text n(name);
  LPOLESTR names[] = {const_cast<LPOLESTR>(wide(n))};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) throw failureOf(hr);
  // A full table gives up its oldest entry.
  KnownId& slot = known_[knownCount_++ % kKnownIds];
  slot.name = std::move(n);
  slot.id = id;
  return id;
}

Variant ComObject::call(DispId id, WORD flags, const Args& args, const Variant* value) {
  // The property value of a put travels as the last argument.
  const size_t n = args.size() + (value ? 1 : 0);
  auto argument = [&](size_t i) -> const Variant& { return i < args.size() ? args[i] : *value; };
  // Calls with up to four values, a put's value included, need no heap allocation for their
  // VARIANTs.
  constexpr size_t kOnStack = 4;
  VARIANT stackHolders[kOnStack], stackArgs[kOnStack];
  std::vector<VARIANT> heapHolders, heapArgs;
  VARIANT* holders = stackHolders;
  VARIANT* rgvarg = stackArgs;
  if (n > kOnStack) {
    heapHolders.resize(n);
    heapArgs.resize(n);
    holders = heapHolders.data();
    rgvarg = heapArgs.data();
  }
  // All holders are initialised before clear exists, because its destructor visits all of them
  // even when a conversion throws halfway.
  for (size_t i = 0; i < n; ++i) VariantInit(&holders[i]);
  struct Clear {
    VARIANT* v;
    size_t n;
    ~Clear() {
      // Only values that own something need the system's clearing.
      for (size_t i = 0; i < n; ++i)
        if (v[i].vt >= VT_BSTR && v[i].vt != VT_BOOL && v[i].vt != VT_ERROR) VariantClear(&v[i]);
    }
  } clear{holders, n};
  // Last argument first.
  for (size_t i = 0; i < n; ++i) {
    VARIANT& holder = holders[n - 1 - i];
    const Variant& a = argument(i);
    toVariant(a, holder);
    if (a.isByRef()) {
      byReference(holder, rgvarg[n - 1 - i]);
    } else {
      // A plain copy that shares the holder's string or pointer. Only holders are cleared, so
      // nothing is released twice.
      rgvarg[n - 1 - i] = holder;
    }
  }
  // COM requires the value of a property put to be named DISPID_PROPERTYPUT. As the last argument
  // it sits in rgvarg[0], where the single named argument belongs.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{rgvarg, value ? &named : nullptr, static_cast<UINT>(n), value ? 1u : 0u};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info{};
  UINT argErr = 0;
  const HRESULT hr =
      dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &info, &argErr);
  if (FAILED(hr)) {
    // The failure is built while the strings in info still exist; they belong to the caller of
    // Invoke and are freed afterwards.
    const Failure f = failureOf(hr, info);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    throw f;
  }
  // What the callee wrote to a by-reference argument reaches the caller's variable.
  for (size_t i = 0; i < n; ++i) {
    // Reads the holder, not rgvarg, because the callee wrote through the reference into the
    // holder.
    if (Variant* target = argument(i).referent()) *target = fromVariant(holders[n - 1 - i]);
  }
  if (result.vt == VT_EMPTY) return Variant();
  Variant out;
  try {
    out = fromVariant(result);
  } catch (...) {
    VariantClear(&result);
    throw;
  }
  VariantClear(&result);
  return out;
}

Variant ComObject::get(DispId id, const Args& index) {
  // Both flags are sent because the caller cannot tell a property with arguments from a function;
  // the callee accepts whichever it has.
  return call(id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, index);
}
void ComObject::put(DispId id, const Variant& value, const Args& index) {
  call(id, DISPATCH_PROPERTYPUT, index, &value);
}
void ComObject::putRef(DispId id, const Variant& value, const Args& index) {
  call(id, DISPATCH_PROPERTYPUTREF, index, &value);
}
void ComObject::putRef(TextView name, const Variant& value, const Args& index) {
  putRef(idOf(name), value, index);
}
Variant ComObject::get(TextView name, const Args& index) { return get(idOf(name), index); }
void ComObject::put(TextView name, const Variant& value, const Args& index) { put(idOf(name), value, index); }
// By-reference entries in args receive the callee's changes through call.
Variant ComObject::invoke(TextView name, Args& args) { return call(idOf(name), DISPATCH_METHOD, args); }

int32_t Win32Picture::widthPixels() const {
  OLE_XSIZE_HIMETRIC w = 0;
  check(picture_->get_Width(&w));
  // HIMETRIC units are hundredths of a millimetre, so 2540 of them are one inch, or 96 pixels at
  // 96 dpi. Width uses the horizontal resolution and height the vertical one.
  return controls::pixelsOfHimetric(static_cast<int32_t>(w), screenDpi(LOGPIXELSX));
}
int32_t Win32Picture::heightPixels() const {
  OLE_YSIZE_HIMETRIC h = 0;
  check(picture_->get_Height(&h));
  return controls::pixelsOfHimetric(static_cast<int32_t>(h), screenDpi(LOGPIXELSY));
}
short Win32Picture::pictureType() const {
  SHORT type = 0;
  check(picture_->get_Type(&type));
  return type;
}

ComPtr<IDispatch> dispatchOf(const ObjectRef& object) {
  if (!object) return {};
  // A COM object that passed through the program goes back as its own interface, not as a wrapper
  // around a wrapper.
  if (auto* com = dynamic_cast<ComObject*>(object.get())) return ComPtr<IDispatch>(com->dispatch());
  if (auto* picture = dynamic_cast<Win32Picture*>(object.get())) {
    ComPtr<IDispatch> d;
    check(picture->picture()->QueryInterface(IID_IDispatch, d.outVoid()));
    return d;
  }
  // Each call makes a new wrapper, so two results for the same logic object are different COM
  // objects with separate name tables.
  return ComPtr<IDispatch>::adopt(new CoreDispatch(object));
}

}  // namespace vestrano::win32
