#pragma once

struct sqlite3;

// What an office's own tool (the sqlite3 shell) has that the program's SQLite lacks: its sha3,
// which a test gives to a connection of the office's while that connection makes an object with
// it (an index, a trigger, a check), and takes away again.
void withOfficeSha3(sqlite3 *handle);
void withoutOfficeSha3(sqlite3 *handle);
