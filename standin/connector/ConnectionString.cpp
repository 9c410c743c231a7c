/*
 * Splits a connection string at ";" into key=value parts and keeps the address, user, password and
 * permission code, throwing when neither File nor Srvr was given.
 */
#include "ConnectionString.h"

#include "StandinError.h"

namespace ns::standin {

namespace {

std::string Unquoted(std::string value) {
  // Quotes are removed only when the same kind stands at both ends, so a value that opens with '
  // and closes with " keeps both.
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

TConnectionString ParseConnectionString(const std::string& text) {
  TConnectionString parsed;
  bool haveFile = false;
  bool haveServer = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(pos, end - pos);
    pos = end + 1;
    size_t equals = part.find('=');
    // Parts without "=" are skipped, keys other than these six are ignored, keys are not trimmed,
    // and a repeated key overwrites the earlier value.
    if (equals == std::string::npos) continue;
    std::string key = part.substr(0, equals);
    std::string value = Unquoted(part.substr(equals + 1));
    if (SameText(key, "File")) {
      haveFile = true;
      parsed.Address.IsFile = true;
      // Srvr does not clear IsFile, so a string that has both File and Srvr is read as a file
      // infobase.
      parsed.Address.Folder = value;
    } else if (SameText(key, "Srvr")) {
      haveServer = true;
      parsed.Address.Server = value;
    } else if (SameText(key, "Ref")) {
      parsed.Address.Name = value;
    } else if (SameText(key, "Usr")) {
      parsed.User = value;
    } else if (SameText(key, "Pwd")) {
      parsed.Password = value;
    } else if (SameText(key, "UC")) {
      parsed.PermissionCode = value;
    }
  }
  if (!haveFile && !haveServer) throw EStandinError("Неверная строка соединения: не указана информационная база");
  return parsed;
}

}  // namespace ns::standin
