#pragma once

// Removes the part lines that have no part number (NULL or empty) from the part table and the
// five tables of part lines, one table after the other on the data connection; a line without
// a part number cannot be shown or used anywhere. A failure is reported and ends the clean-up;
// the tables already cleaned stay cleaned. Returns true when every table was cleaned.
bool CleanUpParts();
