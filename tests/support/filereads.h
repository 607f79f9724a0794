#pragma once

#include <QStringList>
#include <QVariant>

#include <string>

// Reads of a SQLite file through a connection of its own, opened read-only, as another program
// sees the file. A file that cannot be opened or a read that fails fails the running test.

// The first column of every row.
QStringList fileColumn(const QString &path, const QString &sql);
// The first column of the first row; a null value when there is no row.
QVariant fileValue(const QString &path, const QString &sql);
// Overwrites the header of a page of the file (numbered from 1), as a failing disk would.
void damagePage(const QString &path, int page);

// Runs `sql` on the file through a connection of its own that has the sqlite3 shell's sha3, a
// function the program's SQLite lacks, as an office's own tool writes the file (an index on it,
// say). A failure fails the running test.
void runWithShellSha3(const QString &path, const QString &sql);

// Gives the text that sqlite_schema keeps of the object `name` of the file `tail` after its
// statement, as an office's tool that writes the schema itself does (PRAGMA writable_schema):
// SQLite reads only the first statement of such a text, so the file opens and checks as sound
// (which is checked). A failure fails the running test.
void appendToStoredText(const QString &path, const QString &name, const QString &tail);

// Another SQLite file of the machine, and a path where no file stands, that a statement reaching
// past the database it runs in would change or make: tail() attaches both and writes to each.
class FilesElsewhere
{
public:
    // Makes the folder and in it the other file, a table `t` with two rows.
    explicit FilesElsewhere(const QString &folder);
    // What a tail reaches: the other file, or that and the path where no file stands (where the
    // connection it runs on may make a file; on one that may not, attaching there fails the
    // statement, and the transaction it is in takes back what the tail did before).
    enum class Reach { OtherFile, Both };
    // Further statements after an object's own: "; ATTACH DATABASE ... AS w; DELETE FROM w.t;
    // ...", each writing to the other file or to the path where no file stands.
    QString tail(Reach reach = Reach::Both) const;
    // Empty while the other file is byte for byte as it was made and nothing stands at the other
    // path; else what changed.
    std::string changes() const;

private:
    QString m_other;
    QString m_nowhere;
    QByteArray m_bytes;
};
