/*
 * Turns entry names and comments between the program's ANSI form with backslashes and the
 * archive's stored bytes, OEM or UTF-8 with forward slashes. The UTF-8 flag chosen when storing
 * decides how the Display functions decode text and how EntryNameKey brings both encodings to one
 * comparable form.
 */
#include "zip/EntryName.h"

#include <algorithm>

#include "zip/FileSystem.h"

namespace ns {

TStoredName StoreEntryName(std::string_view name) {
  TStoredName stored;
  if (auto oem = ConvertAnsiToOemExactly(name)) {
    stored.bytes = std::move(*oem);
  } else {
    stored.bytes = ConvertAnsiToUtf8(name);
    stored.flags = zipformat::kFlagUtf8Name;
  }
  std::replace(stored.bytes.begin(), stored.bytes.end(), '\\', '/');
  return stored;
}

TStoredEntryText StoreEntryText(std::string_view name, std::string_view comment) {
  TStoredEntryText stored{StoreEntryName(name), {}};
  // Because a single flag covers both fields, a comment containing a character the OEM page lacks
  // forces the name, which did fit, back into UTF-8.
  if (!(stored.name.flags & zipformat::kFlagUtf8Name)) {
    if (auto oem = ConvertAnsiToOemExactly(comment)) {
      stored.comment = std::move(*oem);
      return stored;
    }
    // The name is redone from its ANSI form, so the slash replacement must also be redone.
    stored.name.bytes = ConvertAnsiToUtf8(name);
    std::replace(stored.name.bytes.begin(), stored.name.bytes.end(), '\\', '/');
    stored.name.flags = zipformat::kFlagUtf8Name;
  }
  stored.comment = ConvertAnsiToUtf8(comment);
  return stored;
}

std::string DisplayEntryComment(const TZipEntry& entry) {
  return entry.flags & zipformat::kFlagUtf8Name ? ConvertUtf8ToAnsi(entry.comment) : ConvertOemToAnsi(entry.comment);
}

std::string DisplayEntryName(std::string_view stored, uint16_t flags) {
  std::string name = flags & zipformat::kFlagUtf8Name ? ConvertUtf8ToAnsi(stored) : ConvertOemToAnsi(stored);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::string EntryNameKey(std::string_view stored, uint16_t flags) {
  // An OEM name is brought into UTF-8 first, so the same name stored both ways yields one key.
  return FoldedEntryName(flags & zipformat::kFlagUtf8Name ? std::string(stored) : ConvertOemToUtf8(stored));
}

}  // namespace ns
