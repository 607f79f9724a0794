#pragma once

#include "core/result.h"

#include <QString>
#include <memory>
#include <optional>

struct sqlite3;

// The texts a SQLite file keeps of its objects (sqlite_schema's sql column: a backup's, or a live
// file's at an earlier schema) are data, whoever wrote them. SQLite itself reads only the first
// statement of such a text when it opens the file, whatever follows it, and a tool that writes
// the schema itself (PRAGMA writable_schema) can leave anything after it. So an object of the
// office's is made again from the first statement of its text alone, prepared and never run as a
// script, and only where that statement is the CREATE TABLE, CREATE INDEX, CREATE TRIGGER or
// CREATE VIEW of that very object in the file being made: this is the one place that does it,
// for a restore, for the schema steps that make a table anew, and for the mend of the objects
// that name their own file "main". And every connection that makes objects from such texts is
// guarded, so that no statement on it reaches past the files it has open, whatever path a text
// takes there.
namespace StoredTexts {

// What a stored text is to make: an index, trigger, view or table of that name in the database
// `schema` of the connection (its own file, or the one a probe attaches).
struct Object
{
    QString kind;
    QString name;
    QString schema = QStringLiteral("main");
};

// While it lives, the connection of `handle` refuses every statement that reaches past the files
// it has open: ATTACH and DETACH (VACUUM INTO, which attaches its target, among them), loading a
// library (load_extension), and the PRAGMAs that name a folder for its files (temp_store_directory,
// data_store_directory). Only the program's own attachments (attach(), detach()) pass. The
// connection's other authorizers (Sql::AuthorizerScope) still hold. A guard made while another
// guards the same connection shares it.
class Guard
{
public:
    explicit Guard(sqlite3 *handle);
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

    // The program's own attachment of the file `uri` under `schema`, and its end.
    Status attach(const QString &uri, const QString &schema) const;
    Status detach(const QString &schema) const;

    struct State;

private:
    friend Result<std::optional<QString>>
    make(sqlite3 *handle, const Object &object, const QString &sql);

    sqlite3 *m_handle;
    std::shared_ptr<State> m_state;
};

// Makes `object` in the file of `handle` from its stored text `sql`, under a Guard: the first
// statement is prepared, and it runs only where it is the CREATE of that object (its kind, its
// name in any letter case, in `object.schema`; CREATE UNIQUE INDEX for an index) and nothing but
// blanks and comments follows it. Otherwise nothing is made and the answer says why, as it does
// when SQLite refuses the statement itself (a name it cannot resolve, a function it lacks, a
// constraint the rows break), which leaves nothing behind either. A failure to read or write the
// file is the error.
Result<std::optional<QString>> make(sqlite3 *handle, const Object &object, const QString &sql);

// Whether `sql` holds more than blanks and comments after its first statement, as the words of
// SQLite's statements read (core/schema/sqltokens.h).
bool goesOn(const QString &sql);

// Whether SQLite refused a statement's text itself (a name it cannot resolve, a function it
// lacks, a constraint the rows break), rather than failing to read or write the file.
bool isRefusal(const SqlError &e);

} // namespace StoredTexts
