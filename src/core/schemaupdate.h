#pragma once

// Brings both database files up to the program's schema. Returns true when the update failed
// (the main window then offers File > Update Database); with showMessages the failure is told.
bool UpdateDatabase(bool showMessages);
