#include "StandinTestSupport.h"

#include <stdexcept>
#include <string>

#include "IniFile.h"
#include "win/Bstr.h"

namespace ns::standin::test {

namespace {

// Resolves the name to a DISPID with GetIDsOfNames, then invokes it with the given flags, throwing
// ECallFailed with the callee's description on failure. The arguments are taken by reference
// because the VARIANTs handed to Invoke are shallow struct copies of the caller's TVariants, which
// must stay alive and keep ownership until the call returns.
TVariant Invoke(IDispatch* object, const std::string& name, WORD flags, std::vector<TVariant>& arguments) {
  if (!object) throw std::runtime_error("no object for " + name);
  std::wstring wide = AnsiToWide(name);
  LPOLESTR names[] = {wide.data()};
  DISPID id = 0;
  HRESULT result = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
  if (FAILED(result)) throw ECallFailed{result, "unknown name " + name};
  // IDispatch expects positional arguments last to first, so Call(o, "F", {a, b}) passes rgvarg =
  // {b, a}.
  std::vector<VARIANT> reversed;
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) reversed.push_back(*it->get());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put must carry exactly one named argument, DISPID_PROPERTYPUT, or IDispatch::Invoke
  // rejects it; putId stays in scope until the call returns.
  if (flags == DISPATCH_PROPERTYPUT) {
    parameters.rgdispidNamedArgs = &putId;
    parameters.cNamedArgs = 1;
  }
  EXCEPINFO exception{};
  UINT argumentError = 0;
  TVariant value;
  // A put gets no result slot; any other call writes its result into value, which starts empty,
  // and that TVariant is returned.
  result = object->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &parameters,
                          flags == DISPATCH_PROPERTYPUT ? nullptr : value.get(), &exception, &argumentError);
  if (FAILED(result)) {
    std::string description;
    // The callee fills these EXCEPINFO strings on failure; the description is narrowed before all
    // three BSTRs are freed, and SysFreeString ignores null ones.
    if (exception.bstrDescription) {
      description = BstrToAnsi(exception.bstrDescription);
    }
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    throw ECallFailed{result, description};
  }
  return value;
}

}  // namespace

// Reads the unnamed default value of an HKEY_CLASSES_ROOT key in two passes: the first query, with
// no buffer, only reports the size in bytes, and the second fills a string of that size. Throws if
// the key cannot be opened or the second query fails.
std::string ClassesRootDefault(const std::string& subKey) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    throw std::runtime_error("no key HKCR\\" + subKey);
  }
  DWORD size = 0;
  RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size);
  std::string value(size, '\0');
  LSTATUS status =
      RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &size);
  // The key is closed before the status is checked, so it is closed on the throwing path as well.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) throw std::runtime_error("no default value in HKCR\\" + subKey);
  // The size counts the stored terminator: a default value "abc" comes back as 4 bytes, is resized
  // to 4 and loses its trailing NUL, leaving "abc".
  value.resize(size);
  if (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

// Follows COM registration from a ProgID to its CLSID, then to that CLSID's LocalServer32 default
// value, the command line registered for the out-of-process server; a missing key at either step
// throws.
std::string DesignerCommand(const std::string& progId) {
  std::string clsid = ClassesRootDefault(progId + "\\CLSID");
  return ClassesRootDefault("CLSID\\" + clsid + "\\LocalServer32");
}

// Starts the command line with its window hidden and the busy cursor suppressed, waits at most
// timeout milliseconds and reports whether it finished, its exit code and the elapsed time.
// Milliseconds is measured from just before CreateProcess, so it includes start-up.
TRunOutcome RunHidden(const std::string& commandLine, DWORD timeout) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  // CreateProcess needs a writable command-line buffer, so a private copy is passed instead of the
  // caller's const string.
  std::string mutableLine = commandLine;
  ULONGLONG start = GetTickCount64();
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("CreateProcess failed (error " + std::to_string(GetLastError()) + "): " + commandLine);
  }
  // Only the process handle is needed; the thread handle is closed at once so it does not leak.
  CloseHandle(process.hThread);
  TRunOutcome outcome;
  outcome.Finished = WaitForSingleObject(process.hProcess, timeout) == WAIT_OBJECT_0;
  outcome.Milliseconds = GetTickCount64() - start;
  if (outcome.Finished) {
    GetExitCodeProcess(process.hProcess, &outcome.ExitCode);
  } else {
    // A process still running at the timeout is killed and then waited for without limit, so it
    // has really exited before its handle is closed; ExitCode is left as initialised in that case.
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  CloseHandle(process.hProcess);
  return outcome;
}

// Reads the whole file in 64 KiB chunks until ReadFile fails or reports zero bytes at end of file.
// A read error part-way ends the loop and returns what was read so far. Sharing for read and write
// lets it open a file another process still holds open for writing.
std::string ReadFileBytes(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // CREATE_ALWAYS replaces any existing content; the file is opened without sharing and written in
  // one WriteFile call.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
  DWORD wrote = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(file);
}

// True for anything whose attributes can be read, folder or file alike.
bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Returns 0 both for an empty file and for one whose attributes cannot be read. The two halves are
// joined: high 1 and low 5 give 4294967301.
uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Returns a folder under the user's temp path named after name and empties it of plain files, so a
// test starts without leftovers; sub-folders and their contents are left as they are.
// GetTempPath's result ends with a backslash, so the name is appended directly.
std::string ScratchFolder(const std::string& name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "standin test " + name;
  // Fails harmlessly when the folder already exists; the clean-up below then runs on it.
  CreateDirectoryA(folder.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  return folder;
}

// Lays out a folder that looks like a file infobase: a data file of dataSize filler bytes and,
// when description is non-empty, a standin.ini holding it. An empty description deletes any
// earlier standin.ini, so a reused folder ends up without one.
std::string MakeFileInfobase(const std::string& folder, size_t dataSize, const std::string& description) {
  CreateDirectoryA(folder.c_str(), nullptr);
  WriteFileBytes(folder + "\\1Cv8.1CD", std::string(dataSize, '\x5A'));
  std::string descriptionPath = folder + "\\standin.ini";
  if (description.empty()) {
    DeleteFileA(descriptionPath.c_str());
  } else {
    WriteFileBytes(descriptionPath, description);
  }
  return folder;
}

// Stores the text as a BSTR this TVariant owns, with the length given explicitly so embedded NULs
// survive the conversion.
TVariant::TVariant(const std::string& text) {
  VariantInit(&value_);
  std::wstring wide = AnsiToWide(text);
  value_.vt = VT_BSTR;
  value_.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Lets VariantChangeType turn any convertible value (number, date, boolean, string) into a BSTR in
// a temporary, which is cleared after narrowing; the held value is not changed. The const_cast
// only meets the API's signature.
std::string TVariant::Text() const {
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&value_), 0, VT_BSTR))) {
    throw std::runtime_error("not convertible to text");
  }
  std::string narrow = BstrToAnsi(text.bstrVal);
  VariantClear(&text);
  return narrow;
}

// Returns a borrowed pointer without AddRef; it is valid only while this TVariant holds it.
IDispatch* TVariant::Object() const {
  if (value_.vt != VT_DISPATCH || !value_.pdispVal) throw std::runtime_error("not an object");
  return value_.pdispVal;
}

// Arguments are in natural order; Invoke reverses them.
TVariant Call(IDispatch* object, const std::string& name, std::vector<TVariant> arguments) {
  return Invoke(object, name, DISPATCH_METHOD, arguments);
}

TVariant Get(IDispatch* object, const std::string& name) {
  std::vector<TVariant> none;
  return Invoke(object, name, DISPATCH_PROPERTYGET, none);
}

// The value becomes the single argument, which Invoke marks as the property-put argument.
void Put(IDispatch* object, const std::string& name, TVariant value) {
  std::vector<TVariant> arguments;
  arguments.push_back(std::move(value));
  Invoke(object, name, DISPATCH_PROPERTYPUT, arguments);
}

// Takes its own reference on the object for the new VARIANT, so the caller keeps the reference it
// had.
TVariant ObjectArgument(IDispatch* object) {
  TVariant argument;
  argument.get()->vt = VT_DISPATCH;
  argument.get()->pdispVal = object;
  object->AddRef();
  return argument;
}

// Accepts only a one-dimensional SAFEARRAY of VARIANTs and returns its elements in index order,
// each copied into a fresh TVariant by SafeArrayGetElement.
std::vector<TVariant> Elements(const TVariant& array) {
  const VARIANT* value = array.get();
  if (value->vt != (VT_ARRAY | VT_VARIANT) || SafeArrayGetDim(value->parray) != 1) {
    throw std::runtime_error("not a one-dimensional array of variants");
  }
  // Bounds are inclusive: lower 1 and upper 3 give three elements. With the starting values 0 and
  // -1, bounds that cannot be read yield no elements.
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(value->parray, 1, &lower);
  SafeArrayGetUBound(value->parray, 1, &upper);
  std::vector<TVariant> elements;
  for (LONG i = lower; i <= upper; ++i) {
    TVariant element;
    if (FAILED(SafeArrayGetElement(value->parray, &i, element.get()))) throw std::runtime_error("bad element");
    elements.push_back(std::move(element));
  }
  return elements;
}

// Resolves the ProgID and creates the object in-process or as a local server. The returned
// IDispatch carries one reference, which the caller owns.
IDispatch* CreateConnector(const std::string& progId) {
  std::wstring wide = AnsiToWide(progId);
  CLSID clsid;
  HRESULT result = CLSIDFromProgID(wide.c_str(), &clsid);
  if (FAILED(result)) throw ECallFailed{result, "CLSIDFromProgID " + progId};
  IDispatch* connector = nullptr;
  result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                            reinterpret_cast<void**>(&connector));
  if (FAILED(result)) throw ECallFailed{result, "CoCreateInstance " + progId};
  return connector;
}

// Parses the state file and returns the Session values of the first Infobase section whose Name
// matches by SameText; throws when no section matches.
std::vector<std::string> ServerSessions(const std::string& infobase) {
  TIniFile state = TIniFile::Parse(ReadFileBytes(kStatePath));
  for (TIniSection* section : state.Named("Infobase")) {
    if (SameText(section->Get("Name"), infobase)) return section->All("Session");
  }
  throw std::runtime_error("no infobase " + infobase + " in the state");
}

}  // namespace ns::standin::test
