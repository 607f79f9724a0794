#pragma once

// The main screen's clean-up of part lines without a part number before a compaction
// (clsPartManager::RemoveLinesWithoutPartNumber): a failure is reported under the main screen.
// Returns true when every table was cleaned.
bool CleanUpParts();
