// zipw: the ZIP writer from the command line, for trying it by hand, for the
// interoperability tests and for the benchmark against other tools.
//   zipw add ARCHIVE FILE...     prints how many files were written
//   zipw delete ARCHIVE NAME...  prints how many entries were removed
//   zipw count ARCHIVE           prints the number of entries
//   zipw test ARCHIVE            reads every entry back: one line each and a
//                                summary; exit code 0 only when all are sound
//   zipw extract ARCHIVE NAME FILE  copies the entry NAME into the new FILE,
//                                proving it on the way as the restore check does
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "zip/ZipCheck.h"
#include "zip/ZipWriter.h"

namespace {

int Usage() {
  std::fputs(
      "usage: zipw add ARCHIVE FILE... | zipw delete ARCHIVE NAME... | zipw count ARCHIVE | zipw test ARCHIVE"
      " | zipw extract ARCHIVE NAME FILE\n",
      stderr);
  return 2;
}

int Test(const std::string& archive) {
  ns::TZipChecker checker(ns::SystemFileSystem(), archive);
  size_t failed = 0;
  for (const ns::TZipEntry& entry : checker.Entries()) {
    const std::string name = ns::ZipWriter::DisplayName(entry);
    if (auto reason = checker.Check(entry)) {
      ++failed;
      std::printf("FAILED  %s: %s\n", name.c_str(), reason->c_str());
    } else {
      std::printf("OK      %s\n", name.c_str());
    }
  }
  const size_t total = checker.Entries().size();
  if (failed == 0) {
    std::printf("%zu entries, all sound\n", total);
  } else {
    std::printf("%zu of %zu entries failed\n", failed, total);
  }
  return failed == 0 ? 0 : 1;
}

int Extract(const std::string& archive, const std::string& name, const std::string& output) {
  ns::TZipChecker checker(ns::SystemFileSystem(), archive);
  const ns::TZipEntry* entry = checker.Find(name);
  if (!entry) {
    std::fprintf(stderr, "zipw: %s holds no entry named %s\n", archive.c_str(), name.c_str());
    return 1;
  }
  if (auto fault = checker.Extract(*entry, ns::SystemFileSystem(), output)) {
    std::fprintf(stderr, "zipw: %s\n", fault->c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string command = argv[1];
  ns::ZipWriter writer;
  writer.ZipName = argv[2];
  for (int i = 3; i < argc; ++i) writer.FilesList.push_back(argv[i]);
  try {
    if (command == "add") {
      std::printf("%d\n", writer.Zip());
    } else if (command == "delete") {
      std::printf("%d\n", writer.DeleteEntries());
    } else if (command == "count" && argc == 3) {
      writer.ReadZip();
      std::printf("%d\n", writer.Count());
    } else if (command == "test" && argc == 3) {
      return Test(writer.ZipName);
    } else if (command == "extract" && argc == 5) {
      return Extract(writer.ZipName, argv[3], argv[4]);
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zipw: %s\n", e.what());
    return 1;
  }
  return 0;
}
