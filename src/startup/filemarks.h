#pragma once

#include <QString>

// Marks of the database files as the file system keeps them (DbFiles::fileStamp): what tells a
// start that the files are as an earlier moment left them, without reading them.
namespace FileMarks {

// Data/Harvenlode.closed: the stamps of both live files as the program's last clean close left
// them.
QString cleanClosePath();
// At the program's normal end, once its connections are closed: marks the live files as closed
// cleanly. No mark is kept while a WAL is left beside either file (another program has it open,
// or the checkpoint could not run): what that program writes is not ours to vouch for.
void keepCleanClose();
// At start, before the connections open: whether the live files are as the last clean close
// left them (its mark there, the same stamps). The mark is removed either way and the removal
// flushed to disk, so that a program that ends in any other way than a clean close leaves none.
bool takeCleanClose();

} // namespace FileMarks
