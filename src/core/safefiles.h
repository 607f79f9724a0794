#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

// Files the program reads or changes where others can put something else: the data root, which
// a backup, another workstation or a hand can fill, and files the user picks. Each is looked at
// before it is used, so that a link never takes the program out of its folders and a pipe, a
// device or a huge file never blocks it or fills its memory.
namespace SafeFiles {

// The numbers of a file that is not there, of a file larger than a read allows, and of a file
// that cannot be used for another reason.
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileTooLarge = 7;
inline constexpr int kFileRefused = 75;

enum class Links {
    Refused,  // a link is refused (a write would go to wherever it points)
    Followed, // a link to a regular file is read like the file
};

// The bytes of a regular file of at most `largest` bytes. The file is opened without waiting
// (a pipe never blocks) and its type and size are checked on the open file before a byte is
// read. Fails with kFileNotFound when there is no such file, kFileTooLarge when it holds more
// bytes, else with kFileRefused; the description says what is wrong, to follow the file's name:
// "does not exist", "is too large (N bytes)", "is a link, not a file", "is not a regular file"
// or "cannot be read".
Result<QByteArray> readRegularFile(const QString &path, qint64 largest, Links links);

// A regular file opened for reading, to be read as a stream (a copy of any size): looked at as
// readRegularFile does, before it is opened and again on the open file, so that a pipe or a
// device is never read; fails with the same numbers and descriptions.
Result<std::unique_ptr<QFile>> openRegularFile(const QString &path, Links links);

enum class Kind { Folder, File };

// Whether `path` may be used as a folder or a file of the data root: it lies inside the data root
// (no step of it below the root is empty, "." or ".."), no step below the root is a link, every
// step but the last is a folder, and the last is what `kind` says. A path that is not there yet,
// wholly or from some step on, passes (it is made later). A refusal is kFileRefused with a
// description that names the path and what is wrong with it, without a closing full stop.
Status checkInDataRoot(const QString &path, Kind kind);

} // namespace SafeFiles
