#include "core/safefiles.h"

#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFiles {
namespace {

SqlError refusal(const QString &why)
{
    return SqlError{kFileRefused, why, {}};
}

SqlError tooLarge(qint64 size)
{
    return SqlError{kFileTooLarge, QStringLiteral("is too large (%1 bytes)").arg(size), {}};
}

// What is wrong with a file of these facts for a read of at most `largest` bytes, if anything.
std::optional<SqlError> problemOf(const struct stat &facts, qint64 largest)
{
    if (S_ISLNK(facts.st_mode))
        return refusal(QStringLiteral("is a link, not a file"));
    if (!S_ISREG(facts.st_mode))
        return refusal(QStringLiteral("is not a regular file"));
    if (facts.st_size > largest)
        return tooLarge(facts.st_size);
    return std::nullopt;
}

// The failure of a look at the file or of its opening, by the system's error number.
SqlError failureOf(int error)
{
    if (error == ENOENT)
        return SqlError{kFileNotFound, QStringLiteral("does not exist"), {}};
    return refusal(error == ELOOP ? QStringLiteral("is a link, not a file")
                                  : QStringLiteral("cannot be read"));
}

// The facts of `path` as the read will meet them: of the link itself when links are refused.
int lookAt(const QByteArray &path, Links links, struct stat *facts)
{
    return links == Links::Refused ? ::lstat(path.constData(), facts)
                                   : ::stat(path.constData(), facts);
}

// The file opened for reading once it is, and on the open file still is, a regular file of at
// most `largest` bytes; the open file is closed when the result goes.
Result<std::unique_ptr<QFile>> openChecked(const QString &path, qint64 largest, Links links)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat facts = {};
    // A device or pipe is never opened at all: opening one may already do something.
    if (lookAt(name, links, &facts) != 0)
        return failureOf(errno);
    if (const auto problem = problemOf(facts, largest))
        return *problem;
    const int noFollow = links == Links::Refused ? O_NOFOLLOW : 0;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow);
    if (fd < 0)
        return failureOf(errno);
    // Looked at again on the open file: the path may have been changed meanwhile.
    std::optional<SqlError> problem;
    if (::fstat(fd, &facts) != 0)
        problem = failureOf(errno);
    else
        problem = problemOf(facts, largest);
    auto file = std::make_unique<QFile>();
    if (!problem && !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        problem = refusal(QStringLiteral("cannot be read"));
    if (problem) {
        ::close(fd);
        return *problem;
    }
    return file;
}

Result<QByteArray> readOpenFile(QFile &file, qint64 largest)
{
    const QByteArray bytes = file.read(largest + 1);
    if (file.error() != QFileDevice::NoError)
        return refusal(QStringLiteral("cannot be read"));
    if (bytes.size() > largest)
        return tooLarge(bytes.size());
    return bytes;
}

Status refusedStep(const QString &path, const QString &why)
{
    return refusal(QStringLiteral("\"%1\" %2").arg(QDir::toNativeSeparators(path), why));
}

} // namespace

Result<QByteArray> readRegularFile(const QString &path, qint64 largest, Links links)
{
    auto file = openChecked(path, largest, links);
    if (!file)
        return file.error();
    return readOpenFile(*file.value(), largest);
}

Result<std::unique_ptr<QFile>> openRegularFile(const QString &path, Links links)
{
    return openChecked(path, std::numeric_limits<qint64>::max(), links);
}

Status checkInDataRoot(const QString &path, Kind kind)
{
    const QString root = DataRoot::root();
    if (!path.startsWith(root + QLatin1Char('/')))
        return refusedStep(path, QStringLiteral("lies outside the data root"));
    const QStringList steps = path.mid(root.size() + 1).split(QLatin1Char('/'));
    for (const QString &step : steps) {
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return refusedStep(path, QStringLiteral("lies outside the folder it belongs in"));
    }
    QString at = root;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        at += QLatin1Char('/') + steps[i];
        struct stat facts = {};
        if (::lstat(QFile::encodeName(at).constData(), &facts) != 0) {
            if (errno == ENOENT)
                return success(); // not there yet: nothing below it is either
            return refusedStep(at, QStringLiteral("cannot be reached"));
        }
        if (S_ISLNK(facts.st_mode))
            return refusedStep(
                at, QStringLiteral("is a link; links in the data root are not followed"));
        const bool last = i == steps.size() - 1;
        if ((!last || kind == Kind::Folder) && !S_ISDIR(facts.st_mode))
            return refusedStep(at, QStringLiteral("is not a folder"));
        if (last && kind == Kind::File && !S_ISREG(facts.st_mode))
            return refusedStep(at, QStringLiteral("is not a regular file"));
    }
    return success();
}

} // namespace SafeFiles
