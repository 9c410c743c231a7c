/*
 * Holds one Automation VARIANT in value_ and keeps it owned. The constructors build a string,
 * boolean, date or object value, copying goes through VariantCopy, and a move hands over the raw
 * VARIANT and leaves the source empty. Assignment swaps with a by-value parameter. Text, Bool and
 * Object return the held value directly when its type already matches; otherwise they convert into
 * a temporary and throw EComError on failure.
 */
#include "win/Variant.h"

#include <oleauto.h>

#include <utility>

#include "win/Bstr.h"
#include "win/ComError.h"

namespace ns {

namespace {
// The Windows headers declare the source of a copy or conversion without
// const although it is only read.
VARIANT* Source(const VARIANT& value) { return const_cast<VARIANT*>(&value); }
}  // namespace

TVariant::TVariant(std::string_view text) {
  VariantInit(&value_);
  value_.bstrVal = TBstr::FromAnsi(text).release();
  value_.vt = VT_BSTR;
}

TVariant::TVariant(bool value) {
  VariantInit(&value_);
  value_.vt = VT_BOOL;
  value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

TVariant TVariant::FromDate(DATE date) {
  // The default constructor has already run VariantInit, so setting the type and the field is
  // enough.
  TVariant variant;
  variant.value_.vt = VT_DATE;
  variant.value_.date = date;
  return variant;
}

TVariant::TVariant(const TComPtr<IDispatch>& object) {
  VariantInit(&value_);
  // The temporary copy takes a reference of its own and gives it to the VARIANT, so the caller
  // keeps its reference.
  value_.pdispVal = TComPtr<IDispatch>(object).release();
  value_.vt = VT_DISPATCH;
}

TVariant::TVariant(const TVariant& other) {
  VariantInit(&value_);
  CheckCom(VariantCopy(&value_, Source(other.value_)), "VariantCopy");
}

// The source is left VT_EMPTY, so its destructor's VariantClear frees nothing this object now
// owns.
TVariant::TVariant(TVariant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }

TVariant& TVariant::operator=(TVariant other) noexcept {
  // The previous value leaves with `other`, and that destructor clears it.
  std::swap(value_, other.value_);
  return *this;
}

std::string TVariant::Text() const {
  if (value_.vt == VT_BSTR) return BstrToAnsi(value_.bstrVal);
  TVariant text;
  // VARIANT_NOUSEROVERRIDE keeps the user's regional settings out of how a
  // port number or an identifier reads.
  CheckCom(VariantChangeTypeEx(text.put(), Source(value_), LOCALE_SYSTEM_DEFAULT, VARIANT_NOUSEROVERRIDE, VT_BSTR),
           "VariantChangeTypeEx");
  return BstrToAnsi(text.value_.bstrVal);
}

bool TVariant::Bool() const {
  if (value_.vt == VT_BOOL) return value_.boolVal != VARIANT_FALSE;
  TVariant converted;
  CheckCom(VariantChangeType(converted.put(), Source(value_), 0, VT_BOOL), "VariantChangeType");
  return converted.value_.boolVal != VARIANT_FALSE;
}

TComPtr<IDispatch> TVariant::Object() const {
  VARIANT object;
  VariantInit(&object);
  HRESULT result = VariantChangeType(&object, Source(value_), 0, VT_DISPATCH);
  if (FAILED(result)) ThrowComError(result, "VariantChangeType");
  // A null object can convert without error, so it is rejected separately as a type mismatch.
  if (!object.pdispVal) ThrowComError(DISP_E_TYPEMISMATCH, "VariantChangeType");
  return TComPtr<IDispatch>(object.pdispVal);
}

}  // namespace ns
