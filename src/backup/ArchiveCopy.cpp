#include "backup/ArchiveCopy.h"

#include <exception>
#include <memory>

#include "backup/ArchiveNaming.h"
#include "zip/EntryName.h"
#include "zip/ZipDirectory.h"

namespace ns {

namespace {

// What the comment of a copied entry begins with.
constexpr char OriginPrefix[] = "Nightshelf: ";

std::string InFolder(std::string folder, const std::string& name) {
  if (folder.empty() || (folder.back() != kPathSeparator && folder.back() != '/')) folder += kPathSeparator;
  return folder + name;
}

std::string FileNameOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An entry in the copy folder that this copy may not replace.
class EForeignEntry : public Exception {
 public:
  using Exception::Exception;
};

// A leftover is removed only while its archive's lock is held: a writer at
// work on that archive now is using it.
void RemoveLeftovers(TFileSystem& fileSystem, const std::string& folder) {
  for (const std::string& name : fileSystem.ListFolder(folder)) {
    std::optional<std::string> archive = LeftoverArchiveName(name);
    if (!archive) continue;
    try {
      std::unique_ptr<TLock> lock = fileSystem.TryLock(ZipWriter::LockPath(InFolder(folder, *archive)));
      if (!lock) continue;
      auto status = fileSystem.Status(InFolder(folder, name));
      if (status && !status->IsFolder()) fileSystem.Remove(InFolder(folder, name));
    } catch (const std::exception&) {
      // Held by some other program after all: the next run tries again.
    }
  }
}

}  // namespace

std::string DumpOrigin(const std::string& computer, const std::string& taskName) {
  return OriginPrefix + computer + "\\" + taskName;
}

std::optional<std::string> CopyDumpEntry(TFileSystem& fileSystem, const TEntryCopyRequest& request) {
  const std::string target = InFolder(request.CopyFolder, FileNameOf(request.Archive));
  try {
    auto folder = fileSystem.Status(request.CopyFolder);
    if (!folder || !folder->IsFolder()) return "каталог " + request.CopyFolder + " не найден";
    RemoveLeftovers(fileSystem, request.CopyFolder);
    // Whatever stands under the copy's name and is not an archive the
    // writer can read (a transient read error, someone else's file) is not
    // ours to overwrite.
    if (fileSystem.Status(target)) {
      try {
        std::unique_ptr<TFile> existing = fileSystem.OpenRead(target);
        ReadZipDirectory(*existing);
      } catch (const std::exception& error) {
        return "архив " + target + " не читается (" + error.what() + "); он оставлен как есть";
      }
    }
    // A writer packing into the primary archive waits until the entry is
    // copied, rather than failing to put its archive in place while the
    // copy still reads the old one.
    std::unique_ptr<TLock> primaryLock = LockArchiveFile(fileSystem, request.Archive, request.LockWaitMs);
    ZipWriter writer(fileSystem);
    writer.ZipName = target;
    writer.LockWaitMs = request.LockWaitMs;
    writer.CopyEntryIn(request.Archive, request.EntryName, request.EntryName, request.Origin,
                       [&](const TZipEntry& existing) {
                         std::string origin = DisplayEntryComment(existing);
                         if (origin == request.Origin) return;
                         throw EForeignEntry("архив " + target + ": " + request.EntryName +
                                             " в нём записан не этим заданием на этом компьютере (" +
                                             (origin.empty() ? std::string("источник не указан") : origin) +
                                             "); он оставлен как есть");
                       });
    return std::nullopt;
  } catch (const EForeignEntry& error) {
    return std::string(error.what());
  } catch (const EArchiveBusy& error) {
    return "архив " + error.Archive() + " занят другим процессом";
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
}

}  // namespace ns
