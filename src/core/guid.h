#pragma once

#include <QString>

// A new GUID as 32 upper-case hexadecimal digits, or "" when none can be made.
QString GetGUID();
