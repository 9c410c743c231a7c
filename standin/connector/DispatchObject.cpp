/*
 * Implements an IDispatch without type information, whose members are name-keyed callbacks that
 * derived classes register, plus helpers that convert VARIANT arguments and results. GetIDsOfNames
 * maps a name to the 1-based position of the first entry carrying it. Invoke turns that id back
 * into the name, picks the entry of that name whose kind fits the call flags, checks the argument
 * counts and passes the dereferenced arguments to the callback in call order. A std::exception
 * thrown by the callback becomes DISP_E_EXCEPTION with its text in EXCEPINFO. FromDispatch
 * recognises this class's own objects through a private interface id.
 */
#include "DispatchObject.h"

#include <cstdio>

#include "StandinError.h"
#include "win/Bstr.h"

namespace ns::standin {

// Raised by every constructor and lowered by every destructor, so it counts the instances still
// alive.
std::atomic<long> gLiveObjects{0};

namespace {

// Asked for by FromDispatch only; the object answers with itself.
const IID kStandinObjectIid = {0x5e0c7a61, 0x2b4d, 0x4f0a, {0x9c, 0x3e, 0x8a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}};

// Follows chains of VARIANTs passed by reference to the innermost value, and stops at a null inner
// pointer.
const VARIANT* Dereferenced(const VARIANT* argument) {
  while (argument->vt == (VT_VARIANT | VT_BYREF) && argument->pvarVal) argument = argument->pvarVal;
  return argument;
}

// Fills EXCEPINFO only when the caller supplied one; the message goes through AnsiToWide, the same
// conversion the text helpers use.
void Fail(EXCEPINFO* exception, const std::string& message) {
  if (!exception) return;
  *exception = EXCEPINFO{};
  exception->bstrSource = SysAllocString(L"V8.COMConnector");
  std::wstring wide = AnsiToWide(message);
  exception->bstrDescription = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  exception->scode = E_FAIL;
}

}  // namespace

TDispatchObject::TDispatchObject() { ++gLiveObjects; }
TDispatchObject::~TDispatchObject() { --gLiveObjects; }

HRESULT TDispatchObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // The private id yields the same IDispatch pointer, which is what lets FromDispatch cast the
  // result back to this class.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kStandinObjectIid)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG TDispatchObject::AddRef() { return ++references_; }

// The count starts at 1 for the creator's reference, so a single Release with no AddRef destroys
// the object.
ULONG TDispatchObject::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT TDispatchObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT TDispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

// Example: with entries Get "Name", Put "Name" and Method "Run", "name" gives 1 and "RUN" gives 3,
// because the comparison ignores case.
DISPID TDispatchObject::Find(const wchar_t* name) const {
  for (size_t i = 0; i < members_.size(); ++i) {
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, members_[i].Name.c_str(), -1, name, -1) == CSTR_EQUAL) {
      // A getter and a setter of one property share the first entry's id.
      return static_cast<DISPID>(i + 1);
    }
  }
  return DISPID_UNKNOWN;
}

// Only names[0] is looked up; any further names get DISPID_UNKNOWN, so a request with more than
// one name always returns DISP_E_UNKNOWNNAME.
HRESULT TDispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT outcome = S_OK;
  for (UINT i = 0; i < count; ++i) {
    // Named arguments are not supported; only the member name resolves.
    ids[i] = i == 0 && names[0] ? Find(names[0]) : DISPID_UNKNOWN;
    if (ids[i] == DISPID_UNKNOWN) outcome = DISP_E_UNKNOWNNAME;
  }
  return outcome;
}

HRESULT TDispatchObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                EXCEPINFO* exception, UINT* argumentError) {
  // Ids are positions in members_ plus one, so only 1 through members_.size() can be valid.
  if (id < 1 || static_cast<size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
  if (!parameters) return E_POINTER;
  const std::wstring& name = members_[id - 1].Name;
  bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  const TEntry* entry = nullptr;
  // Name equality is exact here, since the id already points at a stored name. When several
  // entries fit, the last one wins. A getter also answers a plain method call.
  for (const TEntry& candidate : members_) {
    if (candidate.Name != name) continue;
    bool fits = candidate.Kind == TKind::Put ? put
                : candidate.Kind == TKind::Get ? !put && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))
                                               : !put && (flags & DISPATCH_METHOD);
    if (fits) entry = &candidate;
  }
  if (!entry) return DISP_E_MEMBERNOTFOUND;
  // A property put must carry exactly one named argument, DISPID_PROPERTYPUT, which is the new
  // value.
  if (entry->Kind == TKind::Put &&
      (parameters->cNamedArgs != 1 || parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)) {
    return DISP_E_PARAMNOTOPTIONAL;
  }
  if (entry->Kind != TKind::Put && parameters->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (parameters->cArgs != entry->Arguments) return DISP_E_BADPARAMCOUNT;
  TArguments arguments;
  // DISPPARAMS stores arguments last-first. With cArgs 2, rgvarg[1] becomes arguments[0].
  for (UINT i = parameters->cArgs; i > 0; --i) arguments.push_back(Dereferenced(&parameters->rgvarg[i - 1]));
  VARIANT value;
  VariantInit(&value);
  try {
    // The callback writes into a local VARIANT, so a failure never leaves a partial value in the
    // caller's result.
    entry->Call(arguments, &value);
  } catch (const std::exception& error) {
    VariantClear(&value);
    if (argumentError) *argumentError = 0;
    Fail(exception, error.what());
    return DISP_E_EXCEPTION;
  }
  // Ownership of the value passes to the caller. When no result was asked for, it is freed here.
  if (result) {
    *result = value;
  } else {
    VariantClear(&value);
  }
  return S_OK;
}

TDispatchObject* TDispatchObject::FromDispatch(IDispatch* dispatch) {
  if (!dispatch) return nullptr;
  void* object = nullptr;
  if (FAILED(dispatch->QueryInterface(kStandinObjectIid, &object))) return nullptr;
  auto* own = static_cast<TDispatchObject*>(static_cast<IDispatch*>(object));
  // Drops the reference QueryInterface added; the returned pointer stays valid only while the
  // caller's own reference lasts.
  own->Release();  // the caller's argument keeps it alive
  return own;
}

void TDispatchObject::AddMethod(const char* name, size_t arguments, TMember member) {
  members_.push_back({AnsiToWide(name), TKind::Method, arguments, std::move(member)});
}

void TDispatchObject::AddGetter(const char* name, TMember member) {
  members_.push_back({AnsiToWide(name), TKind::Get, 0, std::move(member)});
}

void TDispatchObject::AddSetter(const char* name, TMember member) {
  members_.push_back({AnsiToWide(name), TKind::Put, 1, std::move(member)});
}

// Any type that VariantChangeType can turn into text is accepted, for example a number.
std::string ArgumentText(const VARIANT* argument) {
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(argument), 0, VT_BSTR))) {
    throw EStandinError("Неверный тип параметра: ожидается строка");
  }
  std::string narrow = BstrToAnsi(text.bstrVal);
  VariantClear(&text);
  return narrow;
}

// Returns nullptr for null, for other types and for objects of another implementation.
TDispatchObject* ArgumentObject(const VARIANT* argument) {
  IDispatch* dispatch = nullptr;
  if (argument->vt == VT_DISPATCH) dispatch = argument->pdispVal;
  if (argument->vt == (VT_DISPATCH | VT_BYREF) && argument->ppdispVal) dispatch = *argument->ppdispVal;
  if (argument->vt == VT_UNKNOWN && argument->punkVal) {
    // Some callers pass objects as IUnknown; they still are ours.
    IDispatch* asked = nullptr;
    if (SUCCEEDED(argument->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&asked)))) {
      TDispatchObject* own = TDispatchObject::FromDispatch(asked);
      asked->Release();
      return own;
    }
  }
  return TDispatchObject::FromDispatch(dispatch);
}

// Conversion uses locale 0, so text such as "True" converts when the system's conversion rules
// allow it.
bool ArgumentBool(const VARIANT* argument) {
  VARIANT value;
  VariantInit(&value);
  if (FAILED(VariantChangeType(&value, const_cast<VARIANT*>(argument), 0, VT_BOOL))) {
    throw EStandinError("Неверный тип параметра: ожидается булево");
  }
  return value.boolVal != VARIANT_FALSE;
}

std::string ArgumentDate(const VARIANT* argument) {
  VARIANT value;
  VariantInit(&value);
  SYSTEMTIME time;
  if (FAILED(VariantChangeType(&value, const_cast<VARIANT*>(argument), 0, VT_DATE)) ||
      !VariantTimeToSystemTime(value.date, &time)) {
    throw EStandinError("Неверный тип параметра: ожидается дата");
  }
  // The formatted text has 19 characters, well inside the 32-character buffer.
  char text[32];
  wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
            time.wSecond);
  return text;
}

void ReturnBool(VARIANT* result, bool value) {
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Reads the "yyyy-mm-dd hh:mm:ss" form that ArgumentDate writes.
void ReturnDate(VARIANT* result, const std::string& text) {
  SYSTEMTIME time{};
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  result->vt = VT_DATE;
  result->date = 0;
  // Text without all six fields, empty text included, leaves the result as VT_DATE with the value
  // 0.
  if (sscanf(text.c_str(), "%u-%u-%u %u:%u:%u", &year, &month, &day, &hour, &minute, &second) != 6) return;
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  SystemTimeToVariantTime(&time, &result->date);
}

void ReturnText(VARIANT* result, const std::string& text) {
  std::wstring wide = AnsiToWide(text);
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

void ReturnNumber(VARIANT* result, long value) {
  result->vt = VT_I4;
  result->lVal = value;
}

// No AddRef here: the reference the caller held moves into the result.
void ReturnObject(VARIANT* result, TDispatchObject* object) {
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}

void ReturnArray(VARIANT* result, const std::vector<TDispatchObject*>& objects) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(objects.size()));
  if (!array) {
    // On failure the function still owns the references it was handed, so each one is released
    // before throwing.
    for (TDispatchObject* object : objects) object->Release();
    throw EStandinError("Недостаточно памяти");
  }
  for (LONG i = 0; i < static_cast<LONG>(objects.size()); ++i) {
    VARIANT element;
    VariantInit(&element);
    ReturnObject(&element, objects[i]);
    // After the array takes its own reference, VariantClear drops the vector's one, leaving the
    // array the only holder.
    SafeArrayPutElement(array, &i, &element);  // copies, adding a reference
    VariantClear(&element);
  }
  result->vt = VT_ARRAY | VT_VARIANT;
  result->parray = array;
}

}  // namespace ns::standin
